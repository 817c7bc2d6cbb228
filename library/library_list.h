#pragma once
// What the list pane of either manager tab asks of its list: the tree drawn from every loaded row, from the
// rows a filter passes or from the rows shown now, the values its pill rows are made of, and its folders.
// The sticker list and the kit list answer it; the pane knows nothing else of their rows.
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "library/folder_record.h"
#include "library/tag_list.h"
#include "library/tree_builder.h"

namespace tavorin {

enum class ListKind { Sticker, Kit };

// The folder type of a list's tree ("sticker" or "kit").
const QString& folder_type(ListKind kind);

// The search text and the active pills of one list.
struct ListFilter {
  QString search_text;   // lower-cased, never trimmed: a blank typed at the end is part of the query
  QSet<QString> brands;  // active brand pills
  QSet<QString> tags;    // active tag pills
  // A search query opens exactly the folders of the shown rows.
  bool force_expand() const { return !search_text.isEmpty(); }
};

// The row with that id, or none: the rows of either list, loaded or shown.
template <typename Row>
const Row* row_with_id(const std::vector<Row>& rows, std::int64_t id) {
  for (const Row& r : rows)
    if (r.id == id) return &r;
  return nullptr;
}

// One text per row, its brands or its tags: what the pill rows are made of.
template <typename Row>
QStringList column_texts_of(const std::vector<Row>& rows, TagColumn column) {
  QStringList texts;
  texts.reserve(qsizetype(rows.size()));
  for (const Row& r : rows) texts << (column == TagColumn::Brands ? r.brands : r.tags);
  return texts;
}

// The distinct values, kept until the next load: every pill refresh asks, and there may be 20,000 rows.
class ColumnValues {
 public:
  template <typename Row>
  const QStringList& get(const std::vector<Row>& rows, TagColumn column) const {
    std::optional<QStringList>& v = values_[column == TagColumn::Brands ? 0 : 1];
    if (!v) v = distinct_tag_values(column_texts_of(rows, column));
    return *v;
  }
  // Values made elsewhere of the same rows (start-up makes them on a worker).
  void set(TagColumn column, QStringList values) { values_[column == TagColumn::Brands ? 0 : 1] = std::move(values); }
  void forget() { values_[0].reset(), values_[1].reset(); }

 private:
  mutable std::optional<QStringList> values_[2];
};

// A drawing of a whole list just loaded, made off the main thread, with what it was made of: the folders
// and sort key, and the rows' distinct brands and tags for the pill rows.
struct LoadedDrawing {
  std::vector<FolderRecord> folders;
  QString sort_key;
  TreeNodes nodes;
  QStringList brands, tags;

  template <typename Row>
  static LoadedDrawing of(const std::vector<Row>& rows, std::vector<FolderRecord> folders, const QString& sort_key,
                          TreeNodes nodes) {
    return {std::move(folders), sort_key, std::move(nodes), distinct_tag_values(column_texts_of(rows, TagColumn::Brands)),
            distinct_tag_values(column_texts_of(rows, TagColumn::Tags))};
  }
  // The nodes, once, when a draw_all asks for what it was made as: no folder open and the same sort key.
  static std::optional<TreeNodes> take_if_asked(std::optional<LoadedDrawing>& drawing, const QSet<QString>& open_before,
                                                const QString& sort_key) {
    if (!drawing || !open_before.isEmpty() || drawing->sort_key != sort_key) return std::nullopt;
    TreeNodes nodes = std::move(drawing->nodes);
    drawing.reset();
    return nodes;
  }
};

class LibraryList {
 public:
  virtual ~LibraryList() = default;
  virtual ListKind kind() const = 0;
  // A load's drawing: every loaded row; the search and the pills wait for the next filter run.
  virtual TreeNodes draw_all(const QSet<QString>& open_before, const QString& sort_key) = 0;
  // The rows the filter passes.
  virtual TreeNodes draw_filtered(const ListFilter& filter, const QSet<QString>& open_before,
                                  const QString& sort_key) = 0;
  // The distinct values of the loaded rows' brands or tags, in first-seen order: what the pill rows offer.
  virtual QStringList column_values(TagColumn column) const = 0;
  // This tree's folders in folder order (the sticker list keeps them from one load to the next).
  virtual const std::vector<FolderRecord>& folders() = 0;
  // Whether a shown item is a Private/Local one (only stickers can be).
  virtual bool item_private(std::int64_t id) const = 0;
};

}  // namespace tavorin
