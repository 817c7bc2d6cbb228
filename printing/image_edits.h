#pragma once
// A sticker's image edits: size, place, turn and caption of its image on the label. Stored as a flat
// JSON object in stickers.edits; reading lays the stored keys over the defaults.
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace tavorin {

inline constexpr double EDIT_SCALE_MIN = 0.05;
inline constexpr double EDIT_SCALE_MAX = 5.0;
// Positions are fractions of the page; beyond this the image or caption lies far off any page.
inline constexpr double EDIT_POSITION_LIMIT = 10.0;
// Caption height in percent of the page height.
inline constexpr int EDIT_TEXT_SIZE_MIN = 1;
inline constexpr int EDIT_TEXT_SIZE_MAX = 100;

struct ImageEdits {
  double scale = 1.0;
  std::optional<double> pos_x;
  std::optional<double> pos_y;
  QString align_h = QStringLiteral("center");
  QString align_v = QStringLiteral("center");
  int rotation = 0;  // degrees clockwise
  QString text;
  QString text_font = QStringLiteral("Arial");
  int text_size = 8;
  QString text_color = QStringLiteral("#000000");
  std::optional<double> text_pos_x;
  std::optional<double> text_pos_y;
  QString text_align_h = QStringLiteral("center");
  QString text_align_v = QStringLiteral("bottom");
  // Stored keys this record does not know, kept so that saving does not drop them.
  nlohmann::ordered_json extra = nlohmann::ordered_json::object();

  bool operator==(const ImageEdits&) const = default;
};

// A fresh record of the defaults.
ImageEdits _default_edits();

// The stored text laid over the defaults. An empty or unparsable text, or one that is not an object,
// gives the defaults; a value of the wrong type or not finite gives that key's default; numbers are
// brought into their ranges.
ImageEdits parse_image_edits(const QString& stored);
ImageEdits image_edits_from_json(const nlohmann::ordered_json& obj);

// The record as JSON: the 14 keys in their order, then the carried-along keys.
nlohmann::ordered_json image_edits_to_json(const ImageEdits& e);
QString image_edits_to_text(const ImageEdits& e);

// The record brought into the ranges the compositor accepts (used on records made in code, too).
ImageEdits clamped_edits(ImageEdits e);

}  // namespace tavorin
