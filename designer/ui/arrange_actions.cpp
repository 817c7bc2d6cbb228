// The tab's alignment and layer buttons: the session commands, then what the canvas, the ZPL text
// and the pane must show of them.
#include "designer/arrange.h"
#include "designer/ui/design_canvas.h"
#include "designer/ui/label_builder_tab.h"

namespace tavorin {

void LabelBuilderTab::_align_to_label(const QString& direction) {
  if (!align_selection(session_, history_, direction, canvas_ ? canvas_->view._scale : 1.0)) return;
  after_edit(session_.selected().size() == 1 ? DesignerRefresh::Pane::PrimaryNumbers : DesignerRefresh::Pane::Keep);
}

// The ZPL text keeps the old field order until it is refreshed: only the picture changes order.
void LabelBuilderTab::_layer_bring_to_front() {
  if (layer_bring_to_front(session_, history_)) after_edit({DesignerRefresh::Pane::Keep, DesignerRefresh::Zpl::Hold});
}
void LabelBuilderTab::_layer_bring_forward() {
  if (layer_bring_forward(session_, history_)) after_edit({DesignerRefresh::Pane::Keep, DesignerRefresh::Zpl::Hold});
}
void LabelBuilderTab::_layer_send_backward() {
  if (layer_send_backward(session_, history_)) after_edit({DesignerRefresh::Pane::Keep, DesignerRefresh::Zpl::Hold});
}
void LabelBuilderTab::_layer_send_to_back() {
  if (layer_send_to_back(session_, history_)) after_edit({DesignerRefresh::Pane::Keep, DesignerRefresh::Zpl::Hold});
}

}  // namespace tavorin
