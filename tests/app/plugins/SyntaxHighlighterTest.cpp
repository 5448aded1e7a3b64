/*
 * Checks SyntaxHighlighter against the fixture plug-in by comparing what the highlighter returns
 * with what the plug-in counted. A test scripts the plug-in through the shared fixture_, builds a
 * highlighter on its record or on an altered copy, calls it, and then reads the counters. Script
 * and counters are reached through functions in the loaded library, so they outlive a single test:
 * they are reset around test functions, and the table loops reset them again per row. Ownership is
 * checked by counting, since an array or a state the plug-in hands out has to come back exactly
 * once.
 */
#include "AppTest.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "SyntaxFixture.h"
#include "app/plugins/SyntaxHighlighter.h"

using kiv_app::StructureNode;
using kiv_app::SyntaxHighlighter;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A copy of the fixture's record with some entries or bits taken away, for
// plug-ins the fixture itself is not.
struct AlteredPlugin {
  EditorPluginInfo info;
  // Its info pointer refers to the info member above. A copied or moved AlteredPlugin would still
  // point into the object it came from, so use it where it was built.
  editor::LoadedPlugin plugin;

  // Both copies are shallow: function pointers stay those of the loaded library, so calls made
  // through an altered record still land in the fixture's counters.
  explicit AlteredPlugin(const editor::LoadedPlugin& original) : info(*original.info), plugin(original) {
    // Without this the copied plugin would keep pointing at the original record, and entries a
    // test clears in info would have no effect.
    plugin.info = &info;
  }
};

}  // namespace

class SyntaxHighlighterTest : public QObject {
  Q_OBJECT

 private slots:
  // When this check fails, Qt Test runs none of the test functions. They depend on that, because
  // the fixture calls its resolved pointers without testing them.
  void initTestCase() { QVERIFY(fixture_.load()); }
  void init() { fixture_.reset(); }
  void cleanup() { fixture_.reset(); }

  void createNeedsTheSyntaxCapabilityAndTokenize_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("created");
    QTest::newRow("complete record") << "none" << true;
    QTest::newRow("without capability 0x4") << "no syntax bit" << false;
    QTest::newRow("without syntax_tokenize") << "no tokenize" << false;
    QTest::newRow("without syntax_create") << "no create" << true;
  }
  void createNeedsTheSyntaxCapabilityAndTokenize() {
    QFETCH(QString, change);
    QFETCH(bool, created);
    AlteredPlugin altered(fixture_.plugin());
    if (change == "no syntax bit") altered.info.capabilities &= ~EDITOR_CAP_SYNTAX;
    if (change == "no tokenize") altered.info.syntax_tokenize = nullptr;
    if (change == "no create") altered.info.syntax_create = nullptr;
    const bool has_create = altered.info.syntax_create != nullptr;
    {
      const auto highlighter = SyntaxHighlighter::create(altered.plugin, "test");
      QCOMPARE(highlighter != nullptr, created);
      // Counted while the highlighter is alive: a refused record must not have reached the
      // plug-in, and a record without syntax_create gives a highlighter but no create call.
      QCOMPARE(fixture_.counts().creates, created && has_create ? 1 : 0);
    }
    // The constructor itself tests no capability.
    { const SyntaxHighlighter direct(altered.plugin, "test"); }
    const TpSyntaxCounts counts = fixture_.counts();
    // The first factor counts highlighters built, the second whether the record could create a
    // state. The complete record gives 2 creates, the record without the capability 1 (the direct
    // one), and the record without syntax_create 2 * 0 = 0.
    QCOMPARE(counts.creates, (created ? 2 : 1) * (has_create ? 1 : 0));
    QCOMPARE(counts.destroys, created ? 2 : 1);
    // Destroy is called even when there was no syntax_create, and then with a null state. That row
    // therefore sees 2 destroys, both of them null.
    QCOMPARE(counts.null_destroys, has_create ? 0 : counts.destroys);
  }

  void withoutARecordNothingIsCalled() {
    editor::LoadedPlugin empty;
    QVERIFY(!SyntaxHighlighter::create(empty, "test"));
    // The constructor accepts a plug-in that create refuses, so the methods below have to cope
    // with the absent record themselves.
    SyntaxHighlighter highlighter(empty, "test");
    QVERIFY(highlighter.tokenize("text", 0, {}).empty());
    QVERIFY(!highlighter.has_structure());
    // No value here, rather than an empty list: the two mean different things, as
    // structureNodeFailures shows.
    QVERIFY(!highlighter.structure_nodes());
    QVERIFY(highlighter.structure_chains({1}, 4).empty());
  }

  void eachStateIsDestroyedOnceThroughMoves() {
    // The language "null" makes the fixture hand back a null state. The highlighter is made all
    // the same, and its null state still goes to destroy later.
    auto null_state = SyntaxHighlighter::create(fixture_.plugin(), "null");
    QVERIFY(null_state);
    {
      auto full = SyntaxHighlighter::create(fixture_.plugin(), "test");
      SyntaxHighlighter moved(std::move(*full));
      // Deletes the moved-from object. The state now belongs to moved, so a destroy counted here
      // would mean it is later destroyed twice.
      full.reset();
      QCOMPARE(fixture_.counts().destroys, 0);
      QCOMPARE(moved.language(), std::string("test"));

      // Assignment first destroys the null state it held.
      *null_state = std::move(moved);
      QCOMPARE(fixture_.counts().destroys, 1);
      QCOMPARE(fixture_.counts().null_destroys, 1);
      // A moved-from highlighter has to answer with no spans and without reaching the plug-in,
      // since its state is gone.
      QVERIFY(moved.tokenize("abc", 0, {}).empty());
      QCOMPARE(fixture_.counts().tokenize_calls, 0);
    }
    // Moved-from objects went without destroying anything.
    QCOMPARE(fixture_.counts().destroys, 1);
    QCOMPARE(null_state->language(), std::string("test"));
    null_state->tokenize("abc", 0, {});
    QCOMPARE(fixture_.counts().tokenize_calls, 1);

    null_state.reset();
    const TpSyntaxCounts counts = fixture_.counts();
    // Two creates, one of them null, are matched by two destroys: the null state went in the
    // assignment, the real one in the reset above.
    QCOMPARE(counts.creates, 2);
    QCOMPARE(counts.null_creates, 1);
    QCOMPARE(counts.destroys, 2);
    QCOMPARE(counts.null_destroys, 1);
  }

  void tokenizeKeepsSpansInsideTheText() {
    struct Case {
      const char* name;
      std::vector<EditorTokenSpan> returned;
      QString kept;
    };
    // The text is 11 bytes long, so a span at 6 with length 100 keeps 11 - 6 = 5. The two rows
    // near 2^64 catch a check that adds offset and length: kMax - 1 + 4 wraps to 2 and 2 + kMax
    // wraps to 1, and both would look as if they ended inside the text.
    const std::vector<Case> cases = {
        {"inside", {{0, 5, EDITOR_TOKEN_KEYWORD}, {6, 5, EDITOR_TOKEN_VARIABLE}}, "0+5:2 6+5:8"},
        {"running past the end is cut", {{6, 100, EDITOR_TOKEN_STRING}}, "6+5:4"},
        {"starting at the end is dropped", {{11, 1, EDITOR_TOKEN_STRING}, {3, 1, EDITOR_TOKEN_NUMBER}}, "3+1:5"},
        {"offset near 2^64 is dropped", {{kMax - 1, 4, EDITOR_TOKEN_COMMENT}}, ""},
        {"length near 2^64 is cut", {{2, kMax, EDITOR_TOKEN_COMMENT}}, "2+9:1"},
        {"empty span inside stays", {{4, 0, EDITOR_TOKEN_PLAIN}}, "4+0:0"},
    };
    auto highlighter = SyntaxHighlighter::create(fixture_.plugin(), "test");
    for (const Case& c : cases) {
      fixture_.reset();
      fixture_.set_spans(c.returned);
      // The base offset is only passed on to the plug-in. The spans that come back stay relative
      // to the text, so 4096 does not appear in the expected strings.
      const auto spans = highlighter->tokenize("hello world", 4096, {});
      QVERIFY2(describe(spans) == c.kept, qPrintable(QStringLiteral("%1: kept %2").arg(c.name, describe(spans))));
      const TpSyntaxCounts counts = fixture_.counts();
      // One free even where clipping dropped all spans: the array is released whatever was kept of
      // it.
      QCOMPARE(counts.span_frees, 1);
      QCOMPARE(counts.last_base_offset, std::uint64_t{4096});
      QCOMPARE(counts.last_length, std::uint64_t{11});
      // An empty std::function must reach the plug-in as no callback at all, not as one that calls
      // an empty function.
      QCOMPARE(counts.tokenize_without_callback, 1);
    }
  }

  void tokenizeFailuresGiveNoSpans() {
    struct Case {
      const char* name;
      std::string text;
      int status;
      bool give_array;
      int calls;
      int frees;
    };
    const std::vector<Case> cases = {
        {"empty text makes no call", "", EDITOR_OK, true, 0, 0},
        {"an error frees the array it came with", "text", EDITOR_ERR_FAILED, true, 1, 1},
        {"an error without array frees nothing", "text", EDITOR_ERR_INVALID, false, 1, 0},
        {"a null array with a count frees nothing", "text", EDITOR_OK, false, 1, 0},
    };
    auto highlighter = SyntaxHighlighter::create(fixture_.plugin(), "test");
    for (const Case& c : cases) {
      fixture_.reset();
      // Two good spans are scripted in all rows, so ignoring the status would show up as a result.
      // With give_array false the count of 2 is still reported beside the null array.
      fixture_.set_spans({{0, 2, EDITOR_TOKEN_KEYWORD}, {2, 2, EDITOR_TOKEN_TYPE}}, c.status, c.give_array);
      QVERIFY2(highlighter->tokenize(c.text, 0, [] { return false; }).empty(), c.name);
      const TpSyntaxCounts counts = fixture_.counts();
      QVERIFY2(counts.tokenize_calls == c.calls, c.name);
      QVERIFY2(counts.span_frees == c.frees, c.name);
    }
  }

  void tokenizeHandsTheCallbackItsAnswers() {
    auto highlighter = SyntaxHighlighter::create(fixture_.plugin(), "test");
    int asked = 0;
    // The text "until-asked" makes the fixture keep asking until it is told to stop. Stopping at
    // exactly 3 shows that both the false and the true answers get through.
    highlighter->tokenize("until-asked", 0, [&] { return ++asked == 3; });
    QCOMPARE(asked, 3);
    QCOMPARE(fixture_.counts().callback_stops, 1);
    QCOMPARE(fixture_.counts().tokenize_without_callback, 0);

    // A throwing callback must not unwind through the plug-in: it stops it.
    highlighter->tokenize("until-asked", 0, []() -> bool { throw std::runtime_error("gone"); });
    QCOMPARE(fixture_.counts().callback_stops, 2);
    // The counters add up over both calls. A second return proves that the plug-in function ended
    // normally after the throw.
    QCOMPARE(fixture_.counts().tokenize_returns, 2);
  }

  void structureNodesAreCopiedWithParentsChecked() {
    const std::vector<EditorStructureNode> given = {
        {1, 90, 0, 9, -1, 7, "root"},
        {10, 20, 1, 2, 0, 8, nullptr},  // a parent before it stays
        {30, 40, 3, 4, 5, 9, "later"},  // a parent after it
        {50, 60, 5, 6, 3, 1, "self"},   // itself
        {70, 80, 7, kMax, -7, 2, ""},   // below -1
    };
    fixture_.set_nodes(given);
    auto highlighter = SyntaxHighlighter::create(fixture_.plugin(), "test");
    QVERIFY(highlighter->has_structure());
    const auto nodes = highlighter->structure_nodes();
    QVERIFY(nodes);
    QCOMPARE(nodes->size(), given.size());
    // A parent survives only when its index is below the node's own: node 1 keeps 0, while 5 for
    // node 2, 3 for node 3 and -7 for node 4 become -1. Following parents therefore moves toward
    // the front and must end.
    const std::vector<std::int32_t> parents = {-1, 0, -1, -1, -1};
    const std::vector<std::string> labels = {"root", "", "later", "self", ""};
    for (std::size_t i = 0; i < given.size(); ++i) {
      const StructureNode& node = (*nodes)[i];
      QCOMPARE(node.parent, parents[i]);
      QCOMPARE(node.label, labels[i]);
      QCOMPARE(node.span_begin, given[i].span_begin);
      QCOMPARE(node.span_end, given[i].span_end);
      QCOMPARE(node.first_line, given[i].first_line);
      // The last node ends at line kMax, which must come through whole; lines are cut to 32 bits
      // only in the worker's folds.
      QCOMPARE(node.last_line, given[i].last_line);
      QCOMPARE(node.kind, given[i].kind);
    }
    QCOMPARE(fixture_.counts().structure_frees, 1);
    // The plug-in gets back the count it reported, whatever was changed in the copies.
    QCOMPARE(fixture_.counts().last_structure_free_count, 5);
  }

  void structureNodeFailures() {
    struct Case {
      const char* name;
      int setup;  // 0 error status, 1 null array with count 3, 2 an empty array, 3 no structure bit
      bool has_value;
      int calls;
      int frees;
    };
    const std::vector<Case> cases = {
        {"non-zero return is neither read nor freed", 0, false, 1, 0},
        {"null array with count 3", 1, false, 1, 0},
        {"empty array is freed with count 0", 2, true, 1, 1},
        {"no structure capability", 3, false, 0, 0},
    };
    for (const Case& c : cases) {
      fixture_.reset();
      AlteredPlugin altered(fixture_.plugin());
      const std::vector<EditorStructureNode> one = {{0, 1, 0, 1, -1, 0, "x"}};
      if (c.setup == 0) fixture_.set_nodes(one, EDITOR_ERR_FAILED);
      if (c.setup == 1) fixture_.set_null_nodes(3);
      // An empty vector with give_array left true: a real array of no nodes, which still has to be
      // freed.
      if (c.setup == 2) fixture_.set_nodes({});
      if (c.setup == 3) {
        fixture_.set_nodes(one);
        altered.info.capabilities &= ~EDITOR_CAP_SYNTAX_STRUCTURE;
      }
      SyntaxHighlighter highlighter(altered.plugin, "test");
      const auto nodes = highlighter.structure_nodes();
      QVERIFY2(nodes.has_value() == c.has_value, c.name);
      if (nodes) QVERIFY2(nodes->empty(), c.name);
      const TpSyntaxCounts counts = fixture_.counts();
      QVERIFY2(counts.structure_calls == c.calls, c.name);
      QVERIFY2(counts.structure_frees == c.frees, c.name);
      // Zero holds in all rows, for two reasons: nothing was freed since the reset, or the empty
      // array was freed with its own count. The frees column tells them apart.
      QVERIFY2(counts.last_structure_free_count == 0, c.name);
    }
  }

  void structureChainsAreCutAtTheDepth() {
    struct Case {
      const char* name;
      std::vector<std::uint64_t> offsets;
      std::uint64_t max_depth;
      std::size_t plugin_depth;
      int status;
      bool chains_entry;
      QString chains;
      int calls;
    };
    // The fixture widens a range by one byte on both sides per level, so offset 10 gives 9-11,
    // 8-12, 7-13, and levels 4 and 5 are cut at depth 3. " | " stands for two chains that are both
    // empty, whereas "" means no chains. In the last row 2 offsets * 2^63 is 2^64, which wraps to
    // 0, so the request has to be refused before the call.
    const std::vector<Case> cases = {
        {"depth 5 asked for 3", {10, 20}, 3, 5, EDITOR_OK, true, "9-11 8-12 7-13 | 19-21 18-22 17-23", 1},
        {"shallower than asked", {10}, 3, 2, EDITOR_OK, true, "9-11 8-12", 1},
        {"no chain for an offset", {10, 20}, 3, 0, EDITOR_OK, true, " | ", 1},
        {"max_depth 0 makes no call", {10}, 0, 5, EDITOR_OK, true, "", 0},
        {"no offsets make no call", {}, 3, 5, EDITOR_OK, true, "", 0},
        {"a failing plug-in gives nothing", {10}, 3, 5, EDITOR_ERR_FAILED, true, "", 1},
        {"without the chains entry", {10}, 3, 5, EDITOR_OK, false, "", 0},
        {"a depth whose buffer size wraps", {10, 20}, std::uint64_t{1} << 63, 5, EDITOR_OK, true, "", 0},
    };
    for (const Case& c : cases) {
      fixture_.reset();
      fixture_.set_chains(c.plugin_depth, c.status);
      AlteredPlugin altered(fixture_.plugin());
      if (!c.chains_entry) altered.info.syntax_structure_chains = nullptr;
      SyntaxHighlighter highlighter(altered.plugin, "test");
      QCOMPARE(highlighter.has_structure_chains(), c.chains_entry);
      const auto chains = highlighter.structure_chains(c.offsets, c.max_depth);
      QVERIFY2(describe(chains) == c.chains,
               qPrintable(QStringLiteral("%1: came %2").arg(c.name, describe(chains))));
      QVERIFY2(fixture_.counts().chain_calls == c.calls, c.name);
    }
  }

 private:
  SyntaxFixture fixture_;
};

// A Q_OBJECT class defined in a .cpp file needs its moc output included after the class, hence the
// include that follows.
KIV_APP_TEST_MAIN(SyntaxHighlighterTest)
#include "SyntaxHighlighterTest.moc"
