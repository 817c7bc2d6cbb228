/*
 * Turns comma-separated tag and brand texts into lists of values, and orders those lists for the
 * chip editors and filter pills. Texts from the store are first counted whole, then split once
 * each into a catalog of distinct values, their usage and their first positions. TagCatalogs holds
 * the last pair of catalogs and reads a new one at most once per short turn of the event loop.
 * Sorting takes the catalog as an argument and never reads the store itself. The chip and pill
 * functions at the end change the caller's list or set in place.
 */
#include "library/tag_list.h"

#include <QTimer>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/db.h"

namespace tavorin {

// "red, , Blue," gives red and Blue. Repeats stay in the list, so a value written twice in one
// text counts twice in the catalog.
QStringList split_tag_list(const QString& text) {
  QStringList out;
  if (text.isEmpty()) return out;
  for (const QString& part : text.split(QLatin1Char(','))) {
    QString t = part.trimmed();
    if (!t.isEmpty()) out << std::move(t);
  }
  return out;
}

// split_tag_list gives the same list back only while each value is trimmed, not empty and free of
// commas.
QString join_tag_list(const QStringList& values) { return values.join(QLatin1String(", ")); }

// Compares whole values, not parts of the text: "red" is not found in "dark red, blue". With
// nothing wanted every text passes, even an empty one.
bool tag_list_has_all(const QString& text, const QSet<QString>& wanted) {
  if (wanted.isEmpty()) return true;
  const QStringList values = split_tag_list(text);
  for (const QString& w : wanted) {
    if (!values.contains(w)) return false;
  }
  return true;
}

TagSortOrder tag_sort_order_from_key(const QString& key) {
  if (key == QLatin1String("alpha_rev")) return TagSortOrder::AlphaRev;
  if (key == QLatin1String("creation")) return TagSortOrder::Creation;
  if (key == QLatin1String("usage")) return TagSortOrder::Usage;
  if (key == QLatin1String("length")) return TagSortOrder::Length;
  return TagSortOrder::Alpha;
}

namespace {
// Each distinct text of a column with how often it comes, in the order each first comes. A library's
// rows repeat a few texts many times over: each is split once, and, read from the store, turned into a
// QString once. Taken in this order, the values are first seen in the same order as text by text.
using CountedTexts = std::vector<std::pair<QString, int>>;

// Each value gains the count of the text it stands in. With "a, b" three times and "b" twice,
// usage is a 3 and b 5, and first_seen is a 0 and b 1. The position is taken before the value is
// appended, so it is the value's index in distinct.
TagCatalog catalog_of(const CountedTexts& counted) {
  TagCatalog c;
  for (const auto& [text, times] : counted) {
    for (const QString& v : split_tag_list(text)) {
      c.usage[v] += times;
      if (!c.first_seen.contains(v)) {
        c.first_seen.insert(v, int(c.distinct.size()));
        c.distinct << v;
      }
    }
  }
  return c;
}

// Counts texts as the store holds them: only a text not seen before is copied.
class StoredTextCounts {
 public:
  void add(std::string_view bytes) {
    if (bytes.empty()) return;
    const auto it = at_.find(bytes);
    if (it != at_.end()) {
      ++counted_[it->second].second;
      return;
    }
    // The size before the append is the index the new entry will get. The key is an owned copy
    // because a string_view does not keep its bytes alive.
    at_.emplace(std::string(bytes), counted_.size());
    counted_.emplace_back(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())), 1);
  }
  const CountedTexts& counted() const { return counted_; }

 private:
  // The transparent hash, together with std::equal_to<>, lets find take the string_view directly,
  // so looking up a repeated text allocates no string.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> at_;
  CountedTexts counted_;
};
}  // namespace

TagCatalog TagCatalog::from_texts(const QStringList& texts) {
  QHash<QString, qsizetype> text_at;
  CountedTexts counted;
  for (const QString& text : texts) {
    if (text.isEmpty()) continue;
    const auto it = text_at.constFind(text);
    if (it != text_at.cend()) {
      ++counted[std::size_t(*it)].second;
      continue;
    }
    text_at.insert(text, qsizetype(counted.size()));
    counted.emplace_back(text, 1);
  }
  return catalog_of(counted);
}

TagCatalog read_tag_catalog(TagColumn column) {
  const bool tags = column == TagColumn::Tags;
  const char* stickers_sql = tags ? "SELECT tags AS v FROM stickers WHERE tags IS NOT NULL AND tags != '' ORDER BY id"
                                  : "SELECT brands AS v FROM stickers WHERE brands IS NOT NULL AND brands != '' ORDER BY id";
  const char* kits_sql = tags ? "SELECT tags AS v FROM kits WHERE tags IS NOT NULL AND tags != '' ORDER BY id"
                              : "SELECT brands AS v FROM kits WHERE brands IS NOT NULL AND brands != '' ORDER BY id";
  QStringList texts;
  Connection conn = get_conn();
  // Stickers go before kits, each by id: this order decides the first_seen positions and with them
  // the creation order.
  for (const char* sql : {stickers_sql, kits_sql}) {
    Statement st = conn.prepare(sql);
    while (st.step()) texts << st.row().text("v");
  }
  return TagCatalog::from_texts(texts);
}

TagCatalogPair read_tag_catalogs() {
  Connection conn = get_conn();
  return read_tag_catalogs(conn);
}

TagCatalogPair read_tag_catalogs(Connection& conn) {
  StoredTextCounts counts[2][2];  // [tags, brands] of [stickers, kits]
  int table = 0;
  for (const char* sql : {"SELECT tags, brands FROM stickers ORDER BY id", "SELECT tags, brands FROM kits ORDER BY id"}) {
    Statement st = conn.prepare(sql);
    // The row is taken before the first step so that the column positions are looked up once per
    // statement, not once per row.
    const Row r = st.row();
    const int tags = r.index("tags"), brands = r.index("brands");
    while (st.step()) {
      counts[0][table].add(r.bytes_at(tags));
      counts[1][table].add(r.bytes_at(brands));
    }
    ++table;
  }
  // A text found in both tables stands twice in the joined list, which does no harm: catalog_of
  // adds the counts up. Three stickers and two kits with "a" give usage 5.
  const auto both = [](const StoredTextCounts& stickers, const StoredTextCounts& kits) {
    CountedTexts all = stickers.counted();
    all.insert(all.end(), kits.counted().begin(), kits.counted().end());
    return catalog_of(all);
  };
  return {both(counts[0][0], counts[0][1]), both(counts[1][0], counts[1][1])};
}

namespace {
// A turn of the event loop that runs longer than this reads again all the same.
constexpr int CATALOG_TURN_MS = 250;
}  // namespace

const TagCatalog& TagCatalogs::read(TagColumn column) {
  // Reads again when the flag was cleared, when no read was noted yet, or when the last one is
  // over 250 ms old. The age limit is needed because the flag is cleared by a timer, which cannot
  // fire while a long turn keeps the event loop busy.
  if (!*read_this_turn_ || !read_at_.isValid() || read_at_.hasExpired(CATALOG_TURN_MS)) {
    both_.read([] { return read_tag_catalogs(); }, QStringLiteral("The tags and brands in use"));
    note_read_this_turn();
  }
  return column == TagColumn::Tags ? both_.last().tags : both_.last().brands;
}

void TagCatalogs::take(TagCatalogPair both) {
  both_.set(std::move(both));
  note_read_this_turn();
}

// The timer's lambda holds its own shared_ptr to the flag and not this object, so it may still
// fire after the TagCatalogs is gone.
void TagCatalogs::note_read_this_turn() {
  *read_this_turn_ = true;
  read_at_.start();
  // Cleared when control is back in the event loop: the next keystroke reads afresh.
  QTimer::singleShot(0, [flag = read_this_turn_] { *flag = false; });
}

QStringList _sort_tags(const QStringList& names, TagSortOrder order, const TagCatalog& catalog) {
  // Sort keys are computed once; stable sorting keeps names equal ignoring case in the order they came.
  struct Item {
    QString name;
    QString lower;
  };
  std::vector<Item> items;
  items.reserve(names.size());
  for (const QString& n : names) items.push_back({n, n.toLower()});
  auto ci_less = [](const Item& a, const Item& b) { return a.lower < b.lower; };
  switch (order) {
    case TagSortOrder::AlphaRev:
      // Compares the other way round instead of reversing a sorted list, which would also reverse
      // names that differ only in case.
      std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.lower > b.lower; });
      break;
    case TagSortOrder::Usage:
      std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        // A name the catalog does not know counts as 0 and sorts after every used one. With red 5,
        // Blue 5 and x unknown, the order is Blue, red, x.
        const int ua = catalog.usage.value(a.name), ub = catalog.usage.value(b.name);
        if (ua != ub) return ua > ub;
        return a.lower < b.lower;
      });
      break;
    case TagSortOrder::Creation: {
      // Noted names first in noting order, then the never-noted ones case-insensitively.
      std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        const auto fa = catalog.first_seen.find(a.name), fb = catalog.first_seen.find(b.name);
        const bool na = fa != catalog.first_seen.end(), nb = fb != catalog.first_seen.end();
        // A noted name goes before one that was never noted. Past this line both are of the same
        // kind, so testing na alone is enough before reading both positions.
        if (na != nb) return na;
        if (na) return *fa < *fb;
        return a.lower < b.lower;
      });
      break;
    }
    case TagSortOrder::Length:
      std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
        return a.lower < b.lower;
      });
      break;
    case TagSortOrder::Alpha:
      std::stable_sort(items.begin(), items.end(), ci_less);
      break;
  }
  QStringList out;
  out.reserve(names.size());
  for (Item& i : items) out << std::move(i.name);
  return out;
}

QStringList all_tag_values(const TagCatalog& catalog, TagSortOrder order) {
  return _sort_tags(catalog.distinct, order, catalog);
}

QStringList distinct_tag_values(const QStringList& texts) { return TagCatalog::from_texts(texts).distinct; }

// With row texts "a, b" and active b and z, the pills are a off, b on and z on. A stale value may
// be missing from the catalog; _sort_tags still places it.
std::vector<TagPill> filter_pills(const QStringList& row_texts, const QSet<QString>& active, TagSortOrder order,
                                  const TagCatalog& catalog) {
  QStringList values = distinct_tag_values(row_texts);
  QStringList stale;
  for (const QString& a : active) {
    if (!values.contains(a)) stale << a;
  }
  stale.sort();  // a set has no order of its own; keep the pills stable between refreshes
  values << stale;
  std::vector<TagPill> pills;
  for (const QString& v : _sort_tags(values, order, catalog)) pills.push_back({v, active.contains(v)});
  return pills;
}

// " , red wine ," gives "red wine". Input of only blanks and commas gives an empty text, which
// add_chip_value then ignores.
QString typed_chip_value(const QString& typed) {
  qsizetype from = 0, to = typed.size();
  auto strip = [](QChar c) { return c.isSpace() || c == QLatin1Char(','); };
  while (from < to && strip(typed[from])) ++from;
  while (to > from && strip(typed[to - 1])) --to;
  return typed.mid(from, to - from);
}

void add_chip_value(QStringList& applied, const QString& value) {
  if (!value.isEmpty() && !applied.contains(value)) applied << value;
}

void remove_chip_value(QStringList& applied, const QString& value) { applied.removeAll(value); }

void toggle_chip_value(QStringList& applied, const QString& value) {
  if (applied.contains(value)) remove_chip_value(applied, value);
  else applied << value;
}

bool chip_matches_typed(const QString& value, const QString& typed) {
  const QString t = typed.trimmed();
  // The empty check is needed because every string contains the empty one: without it, all values
  // would be marked before anything is typed.
  return !t.isEmpty() && value.contains(t, Qt::CaseInsensitive);
}

void toggle_active_value(QSet<QString>& active, const QString& value) {
  // QSet::remove tells whether the value was there, so one call both tests and removes it.
  if (!active.remove(value)) active.insert(value);
}

}  // namespace tavorin
