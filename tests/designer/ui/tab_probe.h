#pragma once
// What a few tests set on the designer tab directly: a sticker link without a hand-off, and an
// entry of their own in the inline editor's place.
#include <QLineEdit>

#include "designer/ui/label_builder_tab.h"

namespace tavorin::test {

struct TabProbe {
  static void link_sticker(LabelBuilderTab& tab, std::optional<std::int64_t> id) { tab.editing_sticker_id_ = id; }
  static void put_inline_entry(LabelBuilderTab& tab, QLineEdit* entry, const QString& id) {
    tab.inline_entry_ = entry;
    tab.inline_edit_id_ = id;
  }
};

}  // namespace tavorin::test
