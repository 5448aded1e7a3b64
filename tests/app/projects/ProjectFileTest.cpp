/*
 * Checks reading, creating and editing of project files on disk. A case writes raw JSON into a
 * fresh base folder named Game, calls one of the project functions, then compares the returned
 * result with the bytes or the JSON now in the file. Reading is lenient about single elements and
 * strict about the overall shape, while edits have to keep what they do not understand. A further
 * group of cases covers what must not happen: writes for edits that change nothing, and damage or
 * leftovers when a write fails.
 */
#include "AppTest.h"

#include "ProjectTestFiles.h"

#include "app/projects/ProjectFile.h"
#include "app/projects/ProjectPaths.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kiv_app;
using namespace project_test;
using project::Error;

// Test tables pass their cells through QVariant, which needs the type registered to hold an Error.
// The macro has to stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(kiv_app::project::Error)

namespace {

// Reads the JSON directly instead of calling project::load, so duplicates and uncleaned spellings
// show up as stored. An element without a usable path gives an empty string.
QStringList stored_paths(const QString& project_file) {
  QStringList paths;
  for (const QJsonValue& element : read_object(project_file).value("folders").toArray())
    paths << element.toObject().value("path").toString();
  return paths;
}

// -1 unset, 0 false, 1 true.
int tri_state(const std::optional<bool>& value) { return value ? int(*value) : -1; }

}  // namespace

class ProjectFileTest : public QObject {
  Q_OBJECT

  QTemporaryDir temp_;
  QString game_;  // a fresh base folder named Game for each case
  int case_count_ = 0;

 private slots:
  // The base folder is called Game in every case because a file without a usable name takes the
  // name of its base folder, and the expected results rely on that.
  void init() {
    game_ = temp_.path() + "/" + QString::number(++case_count_) + "/Game";
    QVERIFY(QDir().mkpath(game_));
  }

  // The place decides: the file must be .kivproject directly inside .kiv, in any letter case, and
  // the folder that holds this .kiv must not be named .kiv itself.
  void recognisesProjectFilesByPlace_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("project_file");
    QTest::newRow("plain") << "/w/B/.kiv/.kivproject" << true;
    QTest::newRow("letter case ignored") << "/w/B/.KIV/.KIVPROJECT" << true;
    QTest::newRow("at the root") << "/.kiv/.kivproject" << true;
    QTest::newRow("other name") << "/w/B/Game.kivproject" << false;
    QTest::newRow("in the base folder") << "/w/B/.kivproject" << false;
    QTest::newRow(".kiv inside .kiv") << "/w/B/.kiv/.kiv/.kivproject" << false;
    QTest::newRow(".KIV inside .kiv") << "/w/.kiv/.KIV/.kivproject" << false;
    QTest::newRow("a folder below it") << "/w/B/.kiv/.kivproject/x" << false;
  }
  // None of these paths is created first, so the answer has to come from the text of the path.
  void recognisesProjectFilesByPlace() {
    QFETCH(QString, path);
    QFETCH(bool, project_file);
    QCOMPARE(project::is_project_file(path), project_file);
  }

  // A failed load returns no folders, an empty name and unset booleans. An accepted file without a
  // usable name gives "Game", so the name column also tells the two outcomes apart.
  void load_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Error>("error");
    QTest::addColumn<QStringList>("folders");  // relative to the base folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("keep_unsaved");
    QTest::addColumn<int>("autosave");
    const QStringList none;
    QTest::newRow("empty object") << QByteArray("{}") << Error::None << none << "Game" << -1 << -1;
    // A missing "folders" member is fine, but one that is present must be an array. Treating
    // another type as an empty list would hide that the file is broken.
    QTest::newRow("folders an object") << QByteArray(R"({"folders":{}})") << Error::Damaged << none << "" << -1 << -1;
    QTest::newRow("folders null") << QByteArray(R"({"folders":null})") << Error::Damaged << none << "" << -1 << -1;
    QTest::newRow("version a string") << QByteArray(R"({"version":"1"})") << Error::Damaged << none << "" << -1 << -1;
    QTest::newRow("broken JSON") << QByteArray(R"({"name":)") << Error::Damaged << none << "" << -1 << -1;
    QTest::newRow("root array") << QByteArray("[]") << Error::Damaged << none << "" << -1 << -1;
    QTest::newRow("empty file") << QByteArray() << Error::Damaged << none << "" << -1 << -1;
    // Versions above 1 are refused. The 1.5 row guards against cutting the number down to 1 before
    // comparing; 0 and -1 are accepted.
    QTest::newRow("version 2") << QByteArray(R"({"version":2})") << Error::TooNew << none << "" << -1 << -1;
    QTest::newRow("version 1.5") << QByteArray(R"({"version":1.5})") << Error::TooNew << none << "" << -1 << -1;
    QTest::newRow("version 0") << QByteArray(R"({"version":0})") << Error::None << none << "Game" << -1 << -1;
    QTest::newRow("version -1") << QByteArray(R"({"version":-1})") << Error::None << none << "Game" << -1 << -1;
    // Paths are compared after cleaning and the first of equal ones stays: "./" repeats "." and
    // "X/" repeats "X", so five elements give three folders. "x" is a folder of its own.
    QTest::newRow("duplicates, letter case counts")
        << QByteArray(R"({"folders":[{"path":"."},{"path":"./"},{"path":"X"},{"path":"x"},{"path":"X/"}]})")
        << Error::None << QStringList{".", "X", "x"} << "Game" << -1 << -1;
    // Elements of the wrong shape are passed over one by one and do not make the file damaged; of
    // these seven, the last alone holds a usable path.
    QTest::newRow("skipped elements")
        << QByteArray(R"({"folders":[1,"sub",{"path":""},{"path":3},{},null,{"path":"sub"}]})") << Error::None
        << QStringList{"sub"} << "Game" << -1 << -1;
    QTest::newRow("name trimmed") << QByteArray(R"({"name":"  Tools \n"})") << Error::None << none << "Tools" << -1
                                  << -1;
    // After trimming, nothing is left of the name, so it counts as missing and the folder's name
    // is used.
    QTest::newRow("blank name") << QByteArray(R"({"name":"   "})") << Error::None << none << "Game" << -1 << -1;
    QTest::newRow("name not a string") << QByteArray(R"({"name":5})") << Error::None << none << "Game" << -1 << -1;
    QTest::newRow("booleans") << QByteArray(R"({"keepUnsaved":true,"autosave":false})") << Error::None << none
                              << "Game" << 1 << 0;
    // The values are not converted: 1 and "true" leave the settings unset rather than turning them
    // on.
    QTest::newRow("not booleans") << QByteArray(R"({"keepUnsaved":1,"autosave":"true"})") << Error::None << none
                                  << "Game" << -1 << -1;
    QTest::newRow("null booleans") << QByteArray(R"({"keepUnsaved":null})") << Error::None << none << "Game" << -1
                                   << -1;
    // The three leading bytes are the UTF-8 byte-order mark. The last hex escape ends at the
    // brace, which is not a hex digit.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF{\"name\":\"Bom\"}") << Error::None << none << "Bom"
                                     << -1 << -1;
  }
  void load() {
    QFETCH(QByteArray, bytes);
    QFETCH(Error, error);
    QFETCH(QStringList, folders);
    QFETCH(QString, name);
    QFETCH(int, keep_unsaved);
    QFETCH(int, autosave);
    const QString file = write_project(game_, bytes);
    QVERIFY(!file.isEmpty());

    const project::Result result = project::load(file);
    QCOMPARE(result.error, error);
    // Results hold absolute, clean paths, so the row's "." becomes the base folder itself and "X"
    // becomes game_/X.
    QStringList expected;
    for (const QString& folder : folders)
      expected << QDir::cleanPath(game_ + "/" + folder);
    QCOMPARE(result.folders, expected);
    QCOMPARE(result.name, name);
    QCOMPARE(tri_state(result.keep_unsaved), keep_unsaved);
    QCOMPARE(tri_state(result.autosave), autosave);
  }

  // ":a/../../x" goes one folder down and two up, which ends outside the base, so it is dropped
  // with a warning. ":/themes" stays inside, as a folder named ":".
  void foldersThatLeaveTheBaseAfterGoingDownAreSkipped() {
    const QString file = write_project(game_, R"({"folders":[{"path":":a/../../x"},{"path":":/themes"}]})");
    QVERIFY(!file.isEmpty());
    // Must come before the load that prints the message. Qt Test also fails the case if the
    // message never appears, so this line checks the warning too.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(R"(project: skipped the folder ":a/\.\./\.\./x")"));
    QCOMPARE(project::load(file).folders, QStringList{game_ + "/:/themes"});
  }

  void loadReportsMissingUnreadableAndMisplacedFiles() {
    const QString file = project::project_file_in(game_);
    QCOMPARE(project::load(file).error, Error::NotFound);
    // A folder now sits where the file should be: something exists there but cannot be read as a
    // file, hence Unreadable and not NotFound.
    QVERIFY(QDir().mkpath(file));
    QCOMPARE(project::load(file).error, Error::Unreadable);

    // The content would load without error elsewhere; the wrong place alone makes it NotFound, and
    // an edit must not touch such a file.
    const QString misplaced = game_ + "/Game.kivproject";
    QVERIFY(write_bytes(misplaced, "{}"));
    QCOMPARE(project::load(misplaced).error, Error::NotFound);
    QCOMPARE(project::add_folder(misplaced, game_).error, Error::NotFound);
    QCOMPARE(read_bytes(misplaced), QByteArray("{}"));
  }

  // The name comes from the base folder, not from the file. At the root that leaves "/", and a
  // path that is no project file gives its own last part.
  void namesAndLocations() {
    QCOMPARE(project::default_name("/.kiv/.kivproject"), QString("/"));
    QCOMPARE(project::default_name("/w/Game/.kiv/.kivproject"), QString("Game"));
    QCOMPARE(project::default_name("/w/notes.txt"), QString("notes.txt"));
    QCOMPARE(project::project_file_in("/w/Game"), QString("/w/Game/.kiv/.kivproject"));
    QCOMPARE(project::folder_of("/w/Game/.kiv/.kivproject"), QString("/w/Game"));
    QCOMPARE(project::session_file_for("/w/Game/.kiv/.kivproject"), QString("/w/Game/.kiv/.kivsession"));
  }

  // init made just the base folder, so create also has to make .kiv. The base folder given as the
  // first folder is stored as ".".
  void createWritesQtIndentedForm() {
    const QString file = project::project_file_in(game_);
    const project::Result result = project::create(file, game_);
    QCOMPARE(result.error, Error::None);
    QCOMPARE(result.folders, QStringList{game_});
    QCOMPARE(result.name, QString("Game"));
    // Parsing and printing through Qt gives the expected bytes with Qt's own key order and
    // indentation, so the text here needs no exact layout.
    const QByteArray created = R"({"folders":[{"path":"."}],"name":"Game","version":1})";
    const QByteArray expected = QJsonDocument::fromJson(created).toJson(QJsonDocument::Indented);
    QCOMPARE(read_bytes(file), expected);
    // Names with a leading dot are hidden, so the filter has to ask for them. A single entry shows
    // that no temporary save file was left beside the project file.
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{".kivproject"});
  }

  // Each row has one fault, either the folder or the place, so the error can be traced to it: bad
  // folders give BadPath, bad places give WriteFailed.
  void createRefusesBadFoldersAndPlaces_data() {
    QTest::addColumn<QString>("place");  // below the base folder
    QTest::addColumn<QString>("folder");
    QTest::addColumn<Error>("error");
    QTest::newRow("relative folder") << ".kiv/.kivproject" << "rel/dir" << Error::BadPath;
    QTest::newRow("empty folder") << ".kiv/.kivproject" << "" << Error::BadPath;
    QTest::newRow("base folder named .kiv") << ".kiv/.kiv/.kivproject" << "/w" << Error::WriteFailed;
    QTest::newRow("not a project file") << ".kiv/project.json" << "/w" << Error::WriteFailed;
    QTest::newRow("own folder is a file") << "blocked/.kiv/.kivproject" << "/w" << Error::WriteFailed;
  }
  void createRefusesBadFoldersAndPlaces() {
    QFETCH(QString, place);
    QFETCH(QString, folder);
    QFETCH(Error, error);
    // Prepared for all rows but needed by the last: a file named .kiv stands where the folder
    // would have to be made.
    QVERIFY(QDir().mkpath(game_ + "/blocked"));
    QVERIFY(write_bytes(game_ + "/blocked/.kiv", "a file"));
    const QString file = game_ + "/" + place;
    const project::Result result = project::create(file, folder);
    QCOMPARE(result.error, error);
    // A refused create hands back an empty result, so a caller cannot take the given folder as
    // saved.
    QVERIFY(result.folders.isEmpty());
    QVERIFY(result.name.isEmpty());
    QVERIFY(!QFileInfo::exists(file));
  }

  // Members this program does not know and elements reading skips stay as
  // they were through every edit; each edit changes its one member.
  void editsKeepWhatTheyDoNotChange() {
    const QString file = write_project(game_, R"({"extra":{"a":[1,2]},"name":"Old",
        "folders":[7,{"path":""},{"path":"."},{"path":"a","note":"kept"}]})");
    // Read before the first edit, then changed by hand along with the file, so anything an edit
    // loses or adds shows as a difference.
    QJsonObject expected = read_object(file);
    const QString sibling = QFileInfo(game_).absolutePath() + "/S";

    project::Result result = project::add_folder(file, sibling);
    QCOMPARE(result.error, Error::None);
    QCOMPARE(result.folders, (QStringList{game_, game_ + "/a", sibling}));
    // toArray returns a copy, so the array has to be put back into the object after each change.
    // Adding appends "../S" and also sets the version, which this file lacked.
    QJsonArray folders = expected.value("folders").toArray();
    folders.append(QJsonObject{{"path", "../S"}});
    expected.insert("folders", folders);
    expected.insert("version", 1);
    QCOMPARE(read_object(file), expected);

    result = project::remove_folder(file, game_ + "/");
    QCOMPARE(result.error, Error::None);
    QCOMPARE(result.folders, (QStringList{game_ + "/a", sibling}));
    // Index 2 is the element ".", since 7 and the empty path still hold places 0 and 1. The result
    // lists folders without these two, so its positions do not match those in the file.
    folders.removeAt(2);
    expected.insert("folders", folders);
    QCOMPARE(read_object(file), expected);

    result = project::set_name(file, "  New ");
    QCOMPARE(result.error, Error::None);
    QCOMPARE(result.name, QString("New"));
    expected.insert("name", "New");
    QCOMPARE(read_object(file), expected);
    // Equal objects would allow any layout; this line pins the bytes to Qt's indented form.
    QCOMPARE(read_bytes(file), QJsonDocument(expected).toJson(QJsonDocument::Indented));
  }

  // Adding a folder sets the version, removing one does not: a file that had none still has none.
  void removingWritesNoVersion() {
    const QString file = write_project(game_, R"({"folders":[{"path":"."},{"path":"a"}]})");
    QCOMPARE(project::remove_folder(file, game_ + "/a").error, Error::None);
    QVERIFY(!read_object(file).contains("version"));
  }

  // Drive and share paths can only come from another system's files: they
  // are stored as written (with '/') and read back unchanged and uncleaned.
  void foreignFoldersAreStoredAsWritten() {
    const QString file = write_project(game_, R"({"folders":[{"path":"."}]})");
    // Backslashes become '/', but nothing is made relative to the base and the ".." of the share
    // below is not folded, neither when stored nor when read.
    QCOMPARE(project::add_folder(file, "C:\\a\\b").error, Error::None);
    const project::Result result = project::add_folder(file, "//srv/share/../x");
    QCOMPARE(result.error, Error::None);
    QCOMPARE(stored_paths(file), (QStringList{".", "C:/a/b", "//srv/share/../x"}));
    QCOMPARE(result.folders, (QStringList{game_, "C:/a/b", "//srv/share/../x"}));
    QCOMPARE(project::load(file).folders, result.folders);
    QCOMPARE(reach_of(file, result.folders[1]), kForeignReach);
    QCOMPARE(reach_of(file, result.folders[2]), kForeignReach);
  }

  // Letter case tells folders apart: x is added beside X, and removing X
  // leaves x. Two spellings of one folder are one folder.
  void letterCaseTellsFoldersApart() {
    // "./sub/" and "sub" name one folder. Adding x must not tidy them up, so both elements stay as
    // stored while results list sub once.
    const QString file = write_project(game_, R"({"folders":[{"path":"X"},{"path":"./sub/"},{"path":"sub"}]})");
    project::Result result = project::add_folder(file, game_ + "/x");
    QCOMPARE(result.error, Error::None);
    QCOMPARE(stored_paths(file), (QStringList{"X", "./sub/", "sub", "x"}));

    result = project::remove_folder(file, game_ + "/X");
    QCOMPARE(result.folders, (QStringList{game_ + "/sub", game_ + "/x"}));
    QCOMPARE(stored_paths(file), (QStringList{"./sub/", "sub", "x"}));

    // Removing a folder takes out both of its elements. If one stayed, the folder would be back at
    // the next load.
    result = project::remove_folder(file, game_ + "//sub");
    QCOMPARE(result.folders, QStringList{game_ + "/x"});
    QCOMPARE(stored_paths(file), QStringList{"x"});
  }

  void editsThatChangeNothingWriteNothing_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("argument");  // a folder below the base folder, or a name
    QTest::addColumn<bool>("writes");
    QTest::newRow("add a listed folder") << "add" << "/X/" << false;
    // An edit with an unusable folder is ignored and reports no error, where create answers the
    // same input with BadPath.
    QTest::newRow("add a relative folder") << "add" << "rel" << false;
    QTest::newRow("add an empty folder") << "add" << "" << false;
    QTest::newRow("add another letter case") << "add" << "/x" << true;
    QTest::newRow("remove an unlisted folder") << "remove" << "/other" << false;
    QTest::newRow("remove another letter case") << "remove" << "/x" << false;
    // "X" equals the stored text, but the folder must be given as an absolute path, so nothing is
    // removed.
    QTest::newRow("remove a relative folder") << "remove" << "X" << false;
    QTest::newRow("rename to blanks") << "rename" << " \t " << false;
    QTest::newRow("rename to the same name") << "rename" << " Tools " << false;
    QTest::newRow("rename in another letter case") << "rename" << "tools" << true;
  }
  void editsThatChangeNothingWriteNothing() {
    QFETCH(QString, edit);
    QFETCH(QString, argument);
    QFETCH(bool, writes);
    const QString file = write_project(game_, R"({"name":"Tools","folders":[{"path":"X"}]})");
    const QByteArray before = read_bytes(file);
    // Comparing bytes alone would miss a rewrite with the same content, so the identity of the
    // file is compared as well.
    const FileIdentity identity = FileIdentity::of(file);
    // An argument with a leading slash is placed below the base folder. The others go in as they
    // are, because being relative, empty or a name is their point.
    const QString folder = argument.startsWith('/') ? game_ + argument : argument;

    project::Result result;
    if (edit == "add")
      result = project::add_folder(file, folder);
    else if (edit == "remove")
      result = project::remove_folder(file, folder);
    else
      result = project::set_name(file, argument);
    QCOMPARE(result.error, Error::None);
    QCOMPARE(FileIdentity::of(file) == identity, !writes);
    QCOMPARE(read_bytes(file) == before, !writes);
    // An edit that does nothing still returns the full state of the file, so callers can use its
    // result without loading again.
    if (!writes) {
      QCOMPARE(result.folders, QStringList{game_ + "/X"});
      QCOMPARE(result.name, QString("Tools"));
    }
  }

  // The mark is accepted on reading but is no part of the JSON object, so writing the object anew
  // leaves it out.
  void byteOrderMarkIsDroppedByTheNextEdit() {
    const QString file = write_project(game_, "\xEF\xBB\xBF{\"name\":\"Bom\"}");
    QCOMPARE(project::set_name(file, "Plain").error, Error::None);
    const QByteArray bytes = read_bytes(file);
    QVERIFY2(!bytes.startsWith("\xEF\xBB\xBF"), bytes.constData());
    QCOMPARE(project::load(file).name, QString("Plain"));
  }

  // The write of each edit fails: the old file stays byte for byte, no save
  // file is left behind, and the edit returns the state the file still has.
  void failedWritesKeepTheOldFile_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("add") << "add";
    QTest::newRow("remove") << "remove";
    QTest::newRow("rename") << "rename";
    QTest::newRow("create") << "create";
  }
  void failedWritesKeepTheOldFile() {
    QFETCH(QString, edit);
    const QString file = write_project(game_, R"({"name":"Tools","folders":[{"path":"."},{"path":"a"}]})");
    const QByteArray before = read_bytes(file);

    project::Result result;
    {
      // The guard covers just the edit, so the checks below run with writes working again.
      const FailingWrites failing;
      if (edit == "add")
        result = project::add_folder(file, game_ + "/b");
      else if (edit == "remove")
        result = project::remove_folder(file, game_ + "/a");
      else if (edit == "rename")
        result = project::set_name(file, "Renamed");
      else
        result = project::create(file, game_ + "/b");
    }
    QCOMPARE(result.error, Error::WriteFailed);
    QCOMPARE(read_bytes(file), before);
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{".kivproject"});
    // A failed create returns nothing even though a project file is already there, while the other
    // edits return what that file still lists.
    if (edit == "create") {
      QVERIFY(result.folders.isEmpty());
      QVERIFY(result.name.isEmpty());
    } else {
      QCOMPARE(result.folders, (QStringList{game_, game_ + "/a"}));
      QCOMPARE(result.name, QString("Tools"));
    }
  }
};

KIV_APP_TEST_MAIN(ProjectFileTest)
#include "ProjectFileTest.moc"
