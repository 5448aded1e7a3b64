// Listing folders of the tree from the disk: the first listing when the
// view expands a folder, and the refresh when a watched folder changes.
#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/folders/MultiRootFileModel.h"
#include "app/io/FsPath.h"

namespace kiv_app {

namespace {

namespace fs = std::filesystem;

bool name_before(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }

// The values QString::compare(..., Qt::CaseInsensitive) compares, one per
// UTF-16 unit: the unit case-folded, or for the low half of a surrogate
// pair the pair's code point, folded. Each value is written in UTF-8 form
// (surrogate values too), which keeps their order and their prefixes, so
// keys compared bytewise order names exactly as name_before does; sorting
// by them folds each name once instead of once per comparison. Appends the
// key of `name` to `key`.
void append_folded_key(const QString& name, std::string& key) {
  char32_t last = 0;
  for (const QChar ch : name) {
    const char32_t unit = ch.unicode();
    char32_t value = 0;
    if (unit < 0x80) {
      value = unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit;
    } else {
      const bool pair = QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last);
      value = QChar::toCaseFolded(pair ? QChar::surrogateToUcs4(char16_t(last), char16_t(unit)) : unit);
    }
    last = unit;
    if (value < 0x80) {
      key += char(value);
    } else if (value < 0x800) {
      key += char(0xC0 | (value >> 6));
      key += char(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
      key += char(0xE0 | (value >> 12));
      key += char(0x80 | ((value >> 6) & 0x3F));
      key += char(0x80 | (value & 0x3F));
    } else {
      key += char(0xF0 | (value >> 18));
      key += char(0x80 | ((value >> 12) & 0x3F));
      key += char(0x80 | ((value >> 6) & 0x3F));
      key += char(0x80 | (value & 0x3F));
    }
  }
}

// The file name of a directory entry, through the same mapping as
// to_qstring (QFile::decodeName) without building a path for it.
QString entry_name(const fs::directory_entry& entry) {
  const std::string& native = entry.path().native();
  const std::size_t start = native.rfind('/') + 1;
  return QFile::decodeName(QByteArray::fromRawData(native.data() + start, qsizetype(native.size() - start)));
}

QString child_path(const QString& folder, const QString& name) {
  const bool separated = folder.endsWith(QLatin1Char('/'));
  QString path;
  path.reserve(folder.size() + (separated ? 0 : 1) + name.size());
  path.append(folder);
  if (!separated) path.append(QLatin1Char('/'));
  return path.append(name);
}

}  // namespace

std::vector<MultiRootFileModel::Entry> MultiRootFileModel::read_directory(const QString& path) {
  std::vector<Entry> read;
  // The sort keys side by side in one buffer: entry i's key is
  // keys[bounds[i]] up to keys[bounds[i + 1]].
  std::string keys;
  std::vector<std::size_t> bounds{0};
  // Nothing is reported: a folder that cannot be read, or stops being
  // readable half-way, shows what was read.
  std::error_code error;
  for (fs::directory_iterator it(to_fs_path(path), fs::directory_options::skip_permission_denied, error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    std::error_code type_error;
    // Links are followed; a broken link or a special file is a file.
    const bool is_dir = it->is_directory(type_error);
    QString name = entry_name(*it);
    append_folded_key(name, keys);
    bounds.push_back(keys.size());
    read.push_back({std::move(name), is_dir});
  }

  const auto key_of = [&](std::size_t index) {
    return std::string_view(keys).substr(bounds[index], bounds[index + 1] - bounds[index]);
  };
  // The first 16 bytes of each key sit in the sorted items themselves, so
  // most comparisons read no key at all. A key never holds a zero byte, so
  // the zero padding of a short key orders it before its longer extensions.
  struct Item {
    std::uint64_t head[2];
    std::uint32_t index;
    bool is_dir;
  };
  std::vector<Item> order(read.size());
  for (std::size_t index = 0; index < read.size(); ++index) {
    const std::string_view key = key_of(index);
    Item& item = order[index];
    item.head[0] = item.head[1] = 0;
    for (std::size_t byte = 0; byte < std::min<std::size_t>(key.size(), 16); ++byte)
      item.head[byte / 8] |= std::uint64_t(std::uint8_t(key[byte])) << (56 - 8 * (byte % 8));
    item.index = std::uint32_t(index);
    item.is_dir = read[index].is_dir;
  }
  std::sort(order.begin(), order.end(), [&](const Item& a, const Item& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    return key_of(a.index) < key_of(b.index);
  });
  std::vector<Entry> entries;
  entries.reserve(read.size());
  for (const Item& item : order) entries.push_back(std::move(read[item.index]));
  return entries;
}

QString MultiRootFileModel::path_of(const Node& node) {
  if (node.parent == nullptr || node.parent->parent == nullptr) return node.path;
  return child_path(path_of(*node.parent), node.name);
}

std::unique_ptr<MultiRootFileModel::Node> MultiRootFileModel::make_child(Node* parent, Entry entry) {
  auto node = std::make_unique<Node>();
  node->name = std::move(entry.name);
  node->is_dir = entry.is_dir;
  node->listed = !entry.is_dir;
  node->parent = parent;
  return node;
}

std::vector<std::unique_ptr<MultiRootFileModel::Node>> MultiRootFileModel::populate(Node* node) {
  std::vector<Entry> entries = read_directory(path_of(*node));
  std::vector<std::unique_ptr<Node>> children;
  children.reserve(entries.size());
  for (Entry& entry : entries) children.push_back(make_child(node, std::move(entry)));
  return children;
}

void MultiRootFileModel::fetchMore(const QModelIndex& parent) {
  Node* node = node_for(parent);
  if (node->listed || announcing_ != 0) return;
  // Marked first: a view asking again while the listing runs gets nothing
  // twice.
  node->listed = true;
  std::vector<std::unique_ptr<Node>> children = populate(node);
  if (children.empty()) return;
  const Announcing announcing(announcing_);
  beginInsertRows(parent, 0, int(children.size()) - 1);
  node->children = std::move(children);
  endInsertRows();
}

void MultiRootFileModel::refresh_directory(const QString& path) {
  Node* node = find_node(path);
  if (node == nullptr || !node->is_dir || !node->listed) return;
  std::vector<Entry> entries = read_directory(path_of(*node));
  const QModelIndex parent = index_for_node(node);
  auto& children = node->children;

  // Which rows keep their name and which fresh entries they account for.
  // Rows and entries normally share one order, so a merge of the two lists
  // pairs them in one pass; what the merge leaves (a row whose type changed,
  // names equal without case in another order) is paired through a hash of
  // the entries left. Names are unique on both sides, so this pairs exactly
  // the rows whose name is still there.
  std::vector<bool> kept(children.size(), false);
  std::vector<bool> shown(entries.size(), false);
  for (std::size_t row = 0, at = 0; row < children.size() && at < entries.size();) {
    const Node& child = *children[row];
    const Entry& entry = entries[at];
    if (child.name == entry.name) {
      kept[row++] = true;
      shown[at++] = true;
    } else if (child.is_dir != entry.is_dir ? child.is_dir : !name_before(entry.name, child.name)) {
      ++row;
    } else {
      ++at;
    }
  }
  QHash<QString, std::size_t> left;
  for (std::size_t at = 0; at < entries.size(); ++at)
    if (!shown[at]) left.insert(entries[at].name, at);
  for (std::size_t row = 0; row < children.size() && !left.isEmpty(); ++row) {
    if (kept[row]) continue;
    const auto found = left.constFind(children[row]->name);
    if (found == left.cend()) continue;
    kept[row] = shown[*found] = true;
  }

  for (int row = int(children.size()) - 1; row >= 0; --row) {
    if (kept[std::size_t(row)]) continue;
    const Announcing announcing(announcing_);
    beginRemoveRows(parent, row, row);
    children.erase(children.begin() + row);
    endRemoveRows();
  }

  // Fresh entries come sorted, folders first, so each one's place lies at
  // or after the place of the one before: every row before that place is
  // a folder or a name that does not compare greater.
  int from = 0;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    if (shown[index]) continue;
    Entry& entry = entries[index];
    int row = from;
    for (; row < int(children.size()); ++row) {
      const Node& child = *children[std::size_t(row)];
      if (entry.is_dir ? (!child.is_dir || name_before(entry.name, child.name))
                       : (!child.is_dir && name_before(entry.name, child.name)))
        break;
    }
    const Announcing announcing(announcing_);
    beginInsertRows(parent, row, row);
    children.insert(children.begin() + row, make_child(node, std::move(entry)));
    endInsertRows();
    from = row + 1;
  }
}

MultiRootFileModel::Node* MultiRootFileModel::find_node(const QString& path) const {
  if (path.isEmpty()) return nullptr;
  Node* best = nullptr;
  for (const auto& row : root_->children) {
    if (!row->is_root || row->foreign) continue;
    const QString& root = row->path;
    const bool holds = path == root || (path.size() > root.size() && path.startsWith(root) &&
                                        (root.endsWith(QLatin1Char('/')) || path.at(root.size()) == QLatin1Char('/')));
    if (holds && (best == nullptr || root.size() > best->path.size())) best = row.get();
  }
  if (best == nullptr || best->path == path) return best;

  Node* current = best;
  const QStringList parts = path.mid(best->path.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
  for (const QString& part : parts) {
    if (!current->is_dir || !current->listed) return nullptr;
    const auto found = std::find_if(current->children.begin(), current->children.end(),
                                    [&](const auto& child) { return child->name == part; });
    if (found == current->children.end()) return nullptr;
    current = found->get();
  }
  return current;
}

bool MultiRootFileModel::contains_directory(const QString& path) const {
  const Node* node = find_node(path);
  return node != nullptr && node->is_dir;
}

}  // namespace kiv_app
