#include "designer/element_commands.h"

#include "designer/element_values.h"
#include "designer/python_json.h"

namespace tavorin {

namespace {

// A missing or non-numeric coordinate counts as 0, so an element without x moved by 20 ends at x
// 20.
void shift(ojson& e, double dx, double dy) {
  set_number(e, "x", geometry_num(e, "x", 0) + dx);
  set_number(e, "y", geometry_num(e, "y", 0) + dy);
}

}  // namespace

ojson selected_copies(const DesignSession& s) {
  ojson out = ojson::array();
  for (const ojson* e : s.selected()) out.push_back(*e);
  return out;
}

QString clipboard_text(const ojson& elements) {
  return CLIPBOARD_TAG + QString::fromStdString(python_json_dump(elements, -1, true));
}

ojson elements_from_clipboard(const QString& text) {
  if (!text.startsWith(CLIPBOARD_TAG)) return ojson::array();
  try {
    ojson list = parse_design_json(text.mid(CLIPBOARD_TAG.size()).toStdString(), ElementListAt::Root);
    if (!list.is_array() || list.size() > MAX_ELEMENTS) return ojson::array();
    for (ojson& e : list) {
      if (!e.is_object() || !e.contains("type") || !e["type"].is_string()) return ojson::array();
      // Each gets a new id when pasted; the one it came with need not be usable.
      e["id"] = _new_id().toStdString();
    }
    // The same checks a loaded design passes, so nothing pasted can break the renderer or the ZPL.
    validate_design(ojson{{"elements", list}});
    return list;
  } catch (const std::exception&) {
    return ojson::array();
  }
}

bool delete_selected(DesignSession& s, DesignHistory& h, const std::function<void()>& after_snapshot) {
  if (s._sel_ids.isEmpty()) return false;
  h._push_history(s);
  if (after_snapshot) after_snapshot();
  ojson kept = ojson::array();
  // Each element is tested before it is moved out, and the selection is cleared only after the
  // loop because is_selected still needs it.
  for (ojson& e : s.elements)
    if (!s.is_selected(e)) kept.push_back(std::move(e));
  s.elements = std::move(kept);
  s.clear_selection();
  s.touch();
  return true;
}

std::vector<QString> paste_elements(DesignSession& s, DesignHistory& h, const ojson& source) {
  std::vector<QString> ids;
  if (!source.is_array() || source.empty() || !element_room_problem(s.elements.size(), source.size()).isEmpty())
    return ids;
  h._push_history(s);
  QSet<QString> selection;
  for (ojson e : source) {
    const QString id = _new_id();
    e["id"] = id.toStdString();
    shift(e, PASTE_OFFSET_DOTS, PASTE_OFFSET_DOTS);
    s.elements.push_back(std::move(e));
    ids.push_back(id);
    selection.insert(id);
  }
  s.select_exactly(selection);  // the last appended is the topmost, so the primary one
  s.touch();
  return ids;
}

std::vector<QString> duplicate_selected(DesignSession& s, DesignHistory& h) {
  // Selected ids that match no element give an empty copy, which paste_elements turns away without
  // a history step.
  if (s._sel_ids.isEmpty()) return {};
  return paste_elements(s, h, selected_copies(s));
}

std::vector<QString> add_elements(DesignSession& s, DesignHistory& h, const ojson& elements) {
  std::vector<QString> ids;
  if (!elements.is_array() || elements.empty() || !element_room_problem(s.elements.size(), elements.size()).isEmpty())
    return ids;
  h._push_history(s);
  for (const ojson& e : elements) {
    ids.push_back(elem_id(e));
    s.elements.push_back(e);
  }
  s.select_only(ids.back());
  s.touch();
  return ids;
}

ojson copy_text_style(const ojson& elem) {
  ojson style = ojson::object();
  for (const std::string& k : TEXT_STYLE_KEYS()) style[k] = elem.is_object() && elem.contains(k) ? elem[k] : ojson();
  return style;
}

bool paste_text_style(DesignSession& s, DesignHistory& h, const ojson& style) {
  if (!style.is_object() || style.empty()) return false;
  std::vector<QString> targets;
  for (const ojson* e : s.selected())
    if (elem_type(*e) == "text") targets.push_back(elem_id(*e));
  if (targets.empty()) return false;
  h._push_history(s);
  for (const QString& id : targets) {
    ojson* e = s._get_elem(id);
    for (const std::string& k : TEXT_STYLE_KEYS())
      if (auto it = style.find(k); it != style.end() && !it->is_null()) (*e)[k] = *it;
  }
  s.drop_text_sizes(targets);
  s.touch();
  return true;
}

CoalesceKey nudge_key(const DesignSession& s) {
  // The empty id and separate key keep a group nudge from merging with a nudge of one element.
  if (s._sel_ids.size() > 1) return {QString(), MULTI_NUDGE_KEY};
  return {s._sel_id.value_or(QString()), NUDGE_KEY};
}

bool nudge_selected(DesignSession& s, DesignHistory& h, double dx, double dy) {
  if (s._sel_ids.isEmpty()) return false;
  h.push_coalesced(s, nudge_key(s));
  for (ojson& e : s.elements)
    if (s.is_selected(e)) shift(e, dx, dy);
  s.touch();
  return true;
}

}  // namespace tavorin
