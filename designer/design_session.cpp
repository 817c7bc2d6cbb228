/*
 * Edits, selects and measures the elements of one design, finding each by a scan for its id. The
 * selection is held as ids, not pointers, so it survives growth of the list and can travel in a
 * snapshot with the elements. Commands that change the design call touch(), while pure selection
 * commands leave the revision alone. measure_texts relies on that: it skips its work while the
 * revision, its arguments and the count of held sizes match its last run, and the sizes it stores
 * are what _elem_size_dots returns for texts.
 */
#include "designer/design_session.h"

#include <algorithm>
#include <cmath>

#include "designer/element_values.h"
#include "designer/label_fonts.h"
#include "designer/label_renderer.h"
#include "designer/units.h"

namespace tavorin {

namespace {
constexpr int MIN_MEASURED_FONT = 8;
constexpr int MEASURE_PAD_DOTS = 4;  // the measured width is the advance plus this
constexpr double DEFAULT_TEXT_WIDTH = 200;
}  // namespace

// The pointer leads into the list itself, so an append or a restore can leave it dangling; look
// the element up again afterwards.
ojson* DesignSession::_get_elem(const QString& id) {
  for (ojson& e : elements)
    if (elem_id(e) == id) return &e;
  return nullptr;
}

const ojson* DesignSession::_get_elem(const QString& id) const {
  for (const ojson& e : elements)
    if (elem_id(e) == id) return &e;
  return nullptr;
}

ojson* DesignSession::primary() { return _sel_id ? _get_elem(*_sel_id) : nullptr; }
const ojson* DesignSession::primary() const { return _sel_id ? _get_elem(*_sel_id) : nullptr; }

bool DesignSession::is_selected(const ojson& e) const { return _sel_ids.contains(elem_id(e)); }

std::vector<const ojson*> DesignSession::selected() const {
  std::vector<const ojson*> out;
  if (_sel_ids.isEmpty()) return out;
  for (const ojson& e : elements)
    if (is_selected(e)) out.push_back(&e);
  return out;
}

// A text not measured yet falls through to its kind's own size, and an unknown type gets a square.
SizeDots DesignSession::_elem_size_dots(const ojson& e) const {
  const std::string type = elem_type(e);
  if (type == "text") {
    auto it = _text_auto_size.find(elem_id(e));
    if (it != _text_auto_size.end()) return it->second;
  }
  const ElementKind* kind = element_kind(type);
  return kind ? kind->size(e) : SizeDots{UNKNOWN_KIND_SIDE, UNKNOWN_KIND_SIDE};
}

void DesignSession::select_only(const QString& id) {
  _sel_id = id;
  _sel_ids = {id};
}

void DesignSession::clear_selection() {
  _sel_id.reset();
  _sel_ids.clear();
}

void DesignSession::toggle_selected(const QString& id) {
  if (!_sel_ids.contains(id)) {
    _sel_ids.insert(id);
    _sel_id = id;
    return;
  }
  _sel_ids.remove(id);
  // The primary is chosen anew even when the removed element was not the primary one.
  _sel_id.reset();
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (is_selected(*it)) {
      _sel_id = elem_id(*it);
      break;
    }
}

void DesignSession::select_exactly(const QSet<QString>& ids) {
  _sel_ids = ids;
  _sel_id.reset();
  for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    if (ids.contains(elem_id(*it))) {
      _sel_id = elem_id(*it);
      break;
    }
}

void DesignSession::install(LabelDesign d) {
  // Assigned into the existing object, so the references bound to its members, such as elements,
  // show the new design.
  doc = std::move(d);
  clear_selection();
  _text_auto_size.clear();
  touch();
}

bool DesignSession::has_room(std::size_t adding) const {
  return element_room_problem(elements.size(), adding).isEmpty();
}

QString DesignSession::add(ojson elem) {
  if (!has_room(1)) return {};
  // Read before the move below empties elem.
  const QString id = elem_id(elem);
  elements.push_back(std::move(elem));
  select_only(id);
  touch();
  return id;
}

QString DesignSession::append_copy(const QString& id) {
  const ojson* src = _get_elem(id);
  if (!src || !has_room(1)) return {};
  // Copied before push_back, which may move the list's storage and invalidate src.
  ojson copy = *src;
  const QString new_id = _new_id();
  copy["id"] = new_id.toStdString();
  elements.push_back(std::move(copy));
  touch();
  return new_id;
}

void DesignSession::set_position(ojson& e, double x, double y) {
  set_number(e, "x", x);
  set_number(e, "y", y);
  touch();
}

void DesignSession::set_property(const QString& id, const std::string& key, ojson value) {
  if (ojson* e = _get_elem(id)) {
    (*e)[key] = std::move(value);
    touch();
  }
}

Snapshot DesignSession::snapshot() const { return {elements, _sel_id, _sel_ids, std::nullopt}; }

void DesignSession::restore(Snapshot s) {
  elements = std::move(s.elements);
  _sel_id = std::move(s.sel_id);
  _sel_ids = std::move(s.sel_ids);
  if (_sel_ids.isEmpty() && _sel_id) _sel_ids = {*_sel_id};
  if (s.settings) doc.settings = *s.settings;
  // The sizes belong to the replaced elements, and the same ids may now carry other content.
  _text_auto_size.clear();
  touch();
}

void DesignSession::drop_text_sizes(const std::vector<QString>& ids) {
  // The revision stays, but a removed entry changes the size count, which is enough to make
  // measure_texts run again.
  for (const QString& id : ids) _text_auto_size.erase(id);
}

bool DesignSession::measure_texts(const QString& exclude_id, const QSet<QString>& resizing) {
  if (measured_ && *measured_ == MeasureKey{revision_, exclude_id, resizing, _text_auto_size.size()}) return false;
  bool widened = false;
  for (ojson& e : elements) {
    if (elem_type(e) != "text") continue;
    const QString id = elem_id(e);
    if (!exclude_id.isEmpty() && id == exclude_id) continue;
    try {
      const int fs = int(std::clamp<std::int64_t>(elem_whole(e, "font_size", 40), MIN_MEASURED_FONT, MAX_FONT_DOTS));
      const double width = geometry_num(e, "width", DEFAULT_TEXT_WIDTH);
      if (elem_flag(e, "wrap")) {
        // A wrapped text keeps its box width, and its height here is one font size, however many
        // lines it fills.
        _text_auto_size[id] = {width, double(fs)};
        continue;
      }
      // Always the regular face: the box must not depend on the style flags.
      const LoadedFont& f = _cached_font(_resolve_font_file(elem_text(e, "font", "Oswald")), fs);
      double advance = 0;
      // Line breaks start new lines in the drawing, so the widest line is what must fit.
      for (const QString& line : QString(elem_text(e, "content", "Text")).remove('\r').split('\n')) {
        const TextLine l = layout_line(f, line);
        // One unmeasured line gives up the whole text before its width or held size is written.
        if (!l.measured) throw DesignError("not measured");
        advance = std::max(advance, l.advance);
      }
      // With width 200, a whole advance of 230 gives 234; shortening the text later leaves 234,
      // since the stored width is the lower bound.
      const double measured = std::max(width, double(whole(advance)) + MEASURE_PAD_DOTS);
      if (!resizing.contains(id) && (measured != width || !e.contains("width"))) {
        set_number(e, "width", measured);
        widened = true;
      }
      _text_auto_size[id] = {measured, double(fs)};
    } catch (const std::exception&) {
      // A text that cannot be measured keeps its former measured size.
    }
  }
  // Must come before the key is stored; otherwise the key would hold the old revision and the next
  // call would measure everything again.
  if (widened) touch();
  measured_ = MeasureKey{revision_, exclude_id, resizing, _text_auto_size.size()};
  return widened;
}

}  // namespace tavorin
