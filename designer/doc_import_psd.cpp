#include "designer/doc_import_psd.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "designer/doc_import.h"
#include "designer/units.h"
#include "printing/image_loader.h"
#include "printing/magick_reader.h"

namespace tavorin {

namespace {

constexpr int TEXT_MIN_WIDTH_DOTS = 20;
constexpr double FONT_POINTS_MIN = 1.0;
constexpr int FILL_VALUES_MIN = 4;  // alpha, red, green, blue

// Returns a pointer into the given tree, not a copy, so it is valid only as long as the layer is.
// Null, a node that is no object and an absent key all give null, which lets calls be chained
// unchecked.
const ojson* find_key(const ojson* node, const char* key) {
  if (!node || !node->is_object()) return nullptr;
  auto it = node->find(key);
  return it == node->end() ? nullptr : &*it;
}

const ojson* first_item(const ojson* node) {
  return node && node->is_array() && !node->empty() ? &(*node)[0] : nullptr;
}

const ojson* find_path(const ojson* node, std::initializer_list<const char*> keys) {
  for (const char* k : keys) node = find_key(node, k);
  return node;
}

// EngineDict / StyleRun / RunArray[0] / StyleSheet / StyleSheetData
const ojson* style_sheet_data(const PsdLayer& layer) {
  const ojson* runs = find_path(&layer.engine, {"EngineDict", "StyleRun", "RunArray"});
  return find_path(first_item(runs), {"StyleSheet", "StyleSheetData"});
}

QString text_of(const ojson* v) { return v && v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString(); }

// The style's Font is an index into the font set; the name stands in the set's entry.
QString font_from_set(const PsdLayer& layer, const ojson& font) {
  if (font.is_object()) return text_of(find_key(&font, "Name"));
  if (font.is_string()) return text_of(&font);
  if (!font.is_number()) return {};
  const double v = font.get<double>();
  // The index arrives as a double, so fractions, negatives and non-finite values are refused
  // before the cast to an unsigned index.
  if (!std::isfinite(v) || v < 0 || v != std::floor(v)) return {};
  for (const char* where : {"ResourceDict", "DocumentResources"}) {
    const ojson* set = find_path(&layer.engine, {where, "FontSet"});
    // The bound is checked before the cast. With three fonts, index 2 takes the last; index 3
    // moves on to the second set, as does an entry without a name.
    if (set && set->is_array() && v < double(set->size())) {
      const QString name = text_of(find_key(&(*set)[std::size_t(v)], "Name"));
      if (!name.isEmpty()) return name;
    }
  }
  return {};
}

// Failure is a null image with the reason in *error, not an exception, because the text layers may
// still make the import worthwhile.
QImage library_composite(const QString& path, int version, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > IMAGE_MAX_FILE_BYTES) {
    *error = QStringLiteral("The file could not be read.");
    return {};
  }
  return magick_decode(f.readAll(), version == 2 ? "PSB" : "PSD", error);
}

ojson text_element(const PsdLayer& layer, double sx, double sy, std::int64_t label_w, std::int64_t dpi) {
  const QString text = _psd_text(layer);
  if (text.isEmpty()) return nullptr;
  const auto [font, points] = _psd_font_info(layer);
  const QString color = _psd_color(layer);
  const double lx = std::max(0, layer.left), ly = std::max(0, layer.top);
  const double layer_w = double(layer.right) - double(layer.left);
  // Bounds without a width (a point text layer may have none) leave the text the label's width.
  const double w = layer_w > 0 ? layer_w : double(label_w);
  const std::int64_t lw = std::max<std::int64_t>(TEXT_MIN_WIDTH_DOTS, rounded(w * sx));
  return import_text_element(rounded(lx * sx), rounded(ly * sy), text, font, _pts_to_dots(points, dpi), lw, color, true);
}

}  // namespace

QString _psd_text(const PsdLayer& layer) {
  QString t = layer.text.trimmed();
  // The engine data is consulted only when the layer's own text is blank.
  if (t.isEmpty()) t = text_of(find_path(&layer.engine, {"EngineDict", "Editor", "Text"})).trimmed();
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  t.replace(QChar(0x0003), QLatin1Char('\n'));  // a line break inside a paragraph
  return t;
}

std::pair<QString, double> _psd_font_info(const PsdLayer& layer) {
  QString name = PSD_DEFAULT_FONT;
  double size = PSD_DEFAULT_FONT_POINTS;
  if (const ojson* ssd = style_sheet_data(layer)) {
    if (const ojson* f = find_key(ssd, "Font")) {
      const QString n = font_from_set(layer, *f);
      if (!n.trimmed().isEmpty()) name = n;
    }
    if (const ojson* s = find_key(ssd, "FontSize"); s && s->is_number() && std::isfinite(s->get<double>()))
      size = s->get<double>();
  }
  // Held to the minimum twice: before scaling, so a zero or negative size cannot go further, and
  // after it, since a small scale can undercut it again. 12 points at scale 0.05 give 0.6 and end
  // as 1.
  size = std::max(FONT_POINTS_MIN, size) * layer.text_scale;
  return {name, std::max(FONT_POINTS_MIN, size)};
}

QString _psd_color(const PsdLayer& layer) {
  const ojson* values = find_path(style_sheet_data(layer), {"FillColor", "Values"});
  if (!values || !values->is_array() || values->size() < FILL_VALUES_MIN) return PSD_DEFAULT_COLOR;
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    // The offset of one skips alpha. Parts run from 0 to 1 and are cut, not rounded: [1, 1, 0.5,
    // 0] gives 255, 127, 0, so "#ff7f00".
    const ojson& v = (*values)[std::size_t(i + 1)];
    if (!v.is_number()) return PSD_DEFAULT_COLOR;
    const double x = v.get<double>() * 255.0;
    rgb[i] = std::isfinite(x) ? int(std::clamp(std::trunc(x), 0.0, 255.0)) : 0;
  }
  return lower_hex_color(rgb[0], rgb[1], rgb[2]);
}

ojson _import_psd_elements(const QString& path, std::int64_t label_w, std::int64_t label_h, std::int64_t label_dpi,
                           const QString& data_dir) {
  const PsdDocument doc = read_psd(path, import_pixel_cap());
  QImage composite = doc.composite;
  QString library_error;
  // Kinds our decoder leaves alone (Lab, indexed, bitmap, 32 bits, ZIP) go to the image library.
  if (composite.isNull()) composite = library_composite(path, doc.version, &library_error);
  const auto [fit_w, fit_h] = _fit_to_label(doc.width, doc.height, label_w, label_h);
  const double sx = double(fit_w) / std::max(1, doc.width), sy = double(fit_h) / std::max(1, doc.height);
  ojson texts = ojson::array();
  for (const PsdLayer& layer : doc.layers) {
    if (!layer.is_text || !layer.readable) continue;
    try {
      ojson e = text_element(layer, sx, sy, label_w, label_dpi);
      if (!e.is_null()) texts.push_back(std::move(e));
    } catch (const std::exception&) {
      // A layer that cannot be read is left out; the others still come.
    }
  }
  ojson out = ojson::array();
  if (!composite.isNull()) out.push_back(import_picture_element(_save_import_png(composite, data_dir), fit_w, fit_h));
  for (ojson& t : texts) out.push_back(std::move(t));
  if (out.empty())
    throw DocumentReadError(QStringLiteral("The picture of this Photoshop document (%1) could not be read: %2")
                                .arg(doc.composite_kind, library_error));
  return out;
}

}  // namespace tavorin
