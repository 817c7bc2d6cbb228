#pragma once
// The design being edited with its selection and the commands on them. Every change of the design
// grows the revision, which is what the canvas keys its label bitmap on: selection changes and view
// changes leave it, so they repaint without rendering the label again.
#include <QSet>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "designer/element_kinds.h"
#include "designer/label_design.h"

namespace tavorin {

// One undo step: the element list and the selection as they were, and, for a resolution change,
// the label size and resolution too, so the elements never come back in another resolution's dots.
struct Snapshot {
  ojson elements;
  std::optional<QString> sel_id;
  QSet<QString> sel_ids;
  std::optional<LabelSettings> settings;
};

class DesignSession {
 public:
  DesignSession() = default;
  DesignSession(const DesignSession&) = delete;
  DesignSession& operator=(const DesignSession&) = delete;

  LabelDesign doc;
  std::int64_t& _label_w = doc.settings.width_dots;
  std::int64_t& _label_h = doc.settings.height_dots;
  std::int64_t& _label_dpi = doc.settings.dpi;
  // The element list in drawing order, first at the bottom. Code that edits an element in place
  // calls touch() after, so the canvas renders it again.
  ojson& elements = doc.elements;

  // Whenever _sel_ids is not empty, _sel_id is one of its members.
  std::optional<QString> _sel_id;
  QSet<QString> _sel_ids;

  // A text element's size in dots as the last redraw measured it.
  std::map<QString, SizeDots> _text_auto_size;

  std::uint64_t revision() const { return revision_; }
  void touch() { ++revision_; }

  ojson* _get_elem(const QString& id);
  const ojson* _get_elem(const QString& id) const;
  ojson* primary();
  const ojson* primary() const;
  bool is_selected(const ojson& e) const;
  // The selected elements in list order.
  std::vector<const ojson*> selected() const;
  // Element width and height in dots: the measured size of a text when one is held.
  SizeDots _elem_size_dots(const ojson& e) const;

  // Selection commands.
  void select_only(const QString& id);
  void clear_selection();
  // Control-click: removing makes the topmost element still selected the primary one.
  void toggle_selected(const QString& id);
  // The selection becomes these ids; the topmost of them (last in the list) is the primary one.
  void select_exactly(const QSet<QString>& ids);

  // Design commands; each grows the revision.
  void install(LabelDesign d);  // a loaded or new document: selection and measured sizes cleared
  // Appended on top and made the only selection; empty (and nothing added) when the design is full.
  QString add(ojson elem);
  // Whether `adding` more elements stay within MAX_ELEMENTS.
  bool has_room(std::size_t adding) const;
  // A deep copy of an element with a new id, appended on top; its id, or empty when id is unknown
  // or the design is full.
  QString append_copy(const QString& id);
  void set_position(ojson& e, double x, double y);
  void set_property(const QString& id, const std::string& key, ojson value);
  Snapshot snapshot() const;
  void restore(Snapshot s);  // the snapshot's own list is installed, not copied; its settings too
  void drop_text_sizes(const std::vector<QString>& ids);

  // The redraw's text measuring: every text element except `exclude_id` gets its measured size, and
  // a non-wrapping one whose content is wider than its box is widened to fit, unless it is in
  // `resizing`. True when a width changed.
  bool measure_texts(const QString& exclude_id, const QSet<QString>& resizing);

 private:
  std::uint64_t revision_ = 1;
  // What the last measuring saw: nothing that a measure reads has changed while these hold, so a
  // pan or a zoom measures nothing.
  struct MeasureKey {
    std::uint64_t revision = 0;
    QString exclude;
    QSet<QString> resizing;
    std::size_t sizes = 0;
    bool operator==(const MeasureKey&) const = default;
  };
  std::optional<MeasureKey> measured_;
};

}  // namespace tavorin
