#pragma once
// The chip editor of a TagList (the tags or the brands of a sticker or kit form): the applied values as
// removable chips, every value in use as toggles, and a typing row to add a new one.
#include <QFrame>
#include <QPointer>
#include <functional>

#include "core/observable_vars.h"
#include "library/tag_list.h"

class QLabel;
class QLineEdit;

namespace tavorin {

class WrapFrame;

class ChipEditor : public QFrame {
  Q_OBJECT
 public:
  using AllValuesFn = std::function<QStringList()>;
  ChipEditor(QWidget* parent, TextVar* var, AllValuesFn get_all, const QString& avail_label = QStringLiteral("Available Tags:"),
             const QString& add_label = QStringLiteral("➕ Add Tag"));

  void _refresh_chips();
  void _refresh_existing(const QString& typed = QString());
  void _set_minimal(bool minimize);
  void _clear_entry();
  // After a change of mode or palette.
  void restyle();

  QLineEdit* entry() const { return entry_; }
  WrapFrame* chips_frame() const { return chips_; }
  WrapFrame* available_frame() const { return avail_; }
  bool minimal() const { return minimal_; }
  // Return in the typing box or the add pill.
  void add_typed();
  // A click on an available value.
  void toggle_value(const QString& value);

 private:
  void remove_value(const QString& value);
  void on_typed(const QString& text);
  void set_entry_colours(bool match);
  void redraw_both();

  TextVar* var_;
  AllValuesFn get_all_;
  WrapFrame* chips_ = nullptr;
  QLabel* avail_label_ = nullptr;
  WrapFrame* avail_ = nullptr;
  QWidget* typing_row_ = nullptr;
  QLineEdit* entry_ = nullptr;
  QWidget* clear_ = nullptr;
  bool minimal_ = false;
};

// `_build_tag_widget`: the editor placed at (row, col) of parent's grid, spanning two columns.
ChipEditor* _build_tag_widget(QWidget* parent, TextVar* tag_var, int row, int col, ChipEditor::AllValuesFn get_all_fn,
                              const QString& avail_label = QStringLiteral("Available Tags:"),
                              const QString& add_label = QStringLiteral("➕ Add Tag"));

// `_rebuild_tag_buttons`: one filter pill row from the values of all loaded rows; active values that no
// row carries any more keep their pill. The "usage" and "creation" orders take their facts from catalog
// (every sticker, then every kit, as the chip editors do).
void _rebuild_tag_buttons(WrapFrame* frame, const QStringList& row_texts, const QSet<QString>& active,
                          const QString& tag_sort, const TagCatalog& catalog,
                          const std::function<void(const QString&)>& toggle_fn);

}  // namespace tavorin
