#pragma once
// The two roads between the designer tab and the sticker form, as app/ connects them. The designer
// delivers a finished label through LabelBuilderLoadCb; the sticker form reopens a stored design
// through LoadDesignJsonFn. Neither side includes the other's headers.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace tavorin {

// _on_label_builder_load: the PNG written into label_builder_images, the design as one-line JSON, the
// sticker name, and the id of the sticker being updated (none for a new sticker). Called on the UI
// thread; the receiver may throw, which the designer reports as a failed hand-off.
using LabelBuilderLoadCb = std::function<void(const QString& image_path, const QString& design_json,
                                              const QString& name, std::optional<std::int64_t> sticker_id)>;

// LabelBuilderTab::load_design_json: true when the design was loaded and linked; on failure the
// designer has already shown "Load Error".
using LoadDesignJsonFn = std::function<bool(const QString& json_str, std::optional<std::int64_t> sticker_id,
                                            std::optional<QString> sticker_name)>;

// Filled by app/: the sticker side sets on_label_builder_load, the designer side load_design_json
// (empty while the designer tab was not created: "Not Ready").
struct LabelBuilderLink {
  LabelBuilderLoadCb on_label_builder_load;
  LoadDesignJsonFn load_design_json;
};

}  // namespace tavorin
