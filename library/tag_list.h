#pragma once
// TagList: the tags or brands of a sticker or kit, one text column of comma-separated names, and the
// sort orders of every list of available values.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

#include "library/last_good_read.h"

namespace tavorin {

// Split at every comma, trim each part, drop empty parts. Values keep their letter case.
QStringList split_tag_list(const QString& text);
// The form the chip editor writes: values joined by ", ".
QString join_tag_list(const QStringList& values);
// Whether the item's values include every one of wanted, compared exactly (letter case counts).
bool tag_list_has_all(const QString& text, const QSet<QString>& wanted);

enum class TagColumn { Tags, Brands };

enum class TagSortOrder { Alpha, AlphaRev, Creation, Usage, Length };
// The setting's text ("alpha", "alpha_rev", "creation", "usage", "length"); any other text sorts as alpha.
TagSortOrder tag_sort_order_from_key(const QString& key);

// What the "usage" and "creation" orders know about one column, read once per refresh.
struct TagCatalog {
  QStringList distinct;                 // every value once, in first-seen order (stickers by id, then kits by id)
  QHash<QString, int> usage;            // occurrences of each exact value
  QHash<QString, int> first_seen;       // position in distinct
  // Builds the catalog from column texts in reading order.
  static TagCatalog from_texts(const QStringList& texts);
  bool operator==(const TagCatalog&) const = default;
};

// The column of every sticker in id order, then of every kit in id order, where set and not empty:
// one connection, two queries.
TagCatalog read_tag_catalog(TagColumn column);

// Both columns at once: one connection, one pass over each table.
struct TagCatalogPair {
  TagCatalog tags, brands;
};
TagCatalogPair read_tag_catalogs();
TagCatalogPair read_tag_catalogs(Connection& conn);

// The one catalog of each column that the chip editors and filter pill rows sort by. The editors read
// it on every keystroke: a read that fails is logged and the catalog read last stands in. Reads within
// one turn of the event loop (the start-up builds four editors and two pill rows in one) share one read.
class TagCatalogs {
 public:
  const TagCatalog& read(TagColumn column);
  // A read made elsewhere a moment ago (start-up reads them on a worker) stands for this turn's read.
  void take(TagCatalogPair both);
  // The next read asks the store again: after the program's own writes.
  void forget() { *read_this_turn_ = false; }

 private:
  void note_read_this_turn();

  LastGoodRead<TagCatalogPair> both_;
  std::shared_ptr<bool> read_this_turn_ = std::make_shared<bool>(false);
  QElapsedTimer read_at_;
};

// The names as a new list in the given order. "usage" and "creation" take their facts from catalog.
QStringList _sort_tags(const QStringList& names, TagSortOrder order, const TagCatalog& catalog);

// `_get_all_tags` / `_get_all_brands`: every distinct value of stickers and kits, sorted.
QStringList all_tag_values(const TagCatalog& catalog, TagSortOrder order);

// The distinct values of the given column texts (one text per loaded row), in first-seen order.
QStringList distinct_tag_values(const QStringList& texts);

// One filter pill.
struct TagPill {
  QString value;
  bool active = false;
};
// The pills of one filter row: the values of all loaded rows, plus every active value that no row carries
// any more (so it can still be switched off), ordered by _sort_tags.
std::vector<TagPill> filter_pills(const QStringList& row_texts, const QSet<QString>& active, TagSortOrder order,
                                  const TagCatalog& catalog);

// A pill's click: remove the value from the set if it is there, else add it.
void toggle_active_value(QSet<QString>& active, const QString& value);

// The chip editor's edits of an item's values (the text is join_tag_list of the result).
// A typed value loses blanks and commas at both ends; blanks inside stay.
QString typed_chip_value(const QString& typed);
// Appends value unless that exact value is applied already; an empty value changes nothing.
void add_chip_value(QStringList& applied, const QString& value);
// A chip's "×": every occurrence of that exact value goes.
void remove_chip_value(QStringList& applied, const QString& value);
// A click on an available value: an applied value is removed, any other appended.
void toggle_chip_value(QStringList& applied, const QString& value);
// An available value is marked when it contains the typed text (trimmed, not empty) ignoring case.
bool chip_matches_typed(const QString& value, const QString& typed);

// The four active sets of the filter rows under both trees; kept across reloads.
struct ActiveFilterSets {
  QSet<QString> sticker_brands;
  QSet<QString> sticker_tags;
  QSet<QString> kit_brands;
  QSet<QString> kit_tags;
};

}  // namespace tavorin
