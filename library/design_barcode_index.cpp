/*
 * Builds the text that a search by barcode content runs against. read_design_barcode_index walks
 * the sticker rows and hands each stored design to design_barcode_text, which parses the JSON and
 * gathers the contents of its code elements into one string. Anything malformed on the way is
 * skipped rather than reported, so one odd design does not stop the rows after it.
 */
#include "library/design_barcode_index.h"

#include <QStringList>
#include <nlohmann/json.hpp>

#include "core/stored_json.h"

namespace tavorin {

namespace {
// Element contents are texts; a number stored by hand still reads as the text it shows.
QString content_text(const nlohmann::json& content) {
  if (content.is_string()) return QString::fromStdString(content.get<std::string>());
  if (content.is_number()) return QString::fromStdString(content.dump());
  // Booleans, null, arrays and objects end up here as empty text, which the caller drops.
  return {};
}
}  // namespace

QString design_barcode_text(const QString& label_builder_data) {
  const QByteArray utf8 = label_builder_data.toUtf8();
  // The view points into utf8, so that array must stay a named local until parsing is done.
  const nlohmann::json doc = parse_stored_json(std::string_view(utf8.constData(), std::size_t(utf8.size())));
  if (!doc.is_object()) return {};
  const auto elements = doc.find("elements");
  if (elements == doc.end() || !elements->is_array()) return {};
  QStringList parts;
  for (const nlohmann::json& el : *elements) {
    if (!el.is_object()) continue;
    const auto type = el.find("type");
    if (type == el.end() || !type->is_string()) continue;
    const std::string& t = type->get_ref<const std::string&>();
    if (t != "barcode128" && t != "qrcode") continue;
    const auto content = el.find("content");
    if (content == el.end()) continue;
    QString text = content_text(*content).trimmed();
    if (!text.isEmpty()) parts << std::move(text);
  }
  // Contents " ABC-1 " and 42 come out as "abc-1 42".
  return parts.join(QLatin1Char(' ')).toLower();
}

DesignBarcodeIndex read_design_barcode_index(Connection& conn) {
  Statement st = conn.prepare(
      "SELECT id, label_builder_data FROM stickers WHERE label_builder_data IS NOT NULL AND label_builder_data != ''");
  DesignBarcodeIndex index;
  while (st.step()) {
    const Row r = st.row();
    QString text = design_barcode_text(r.text("label_builder_data"));
    if (!text.isEmpty()) index.insert(r.int64("id"), std::move(text));
  }
  return index;
}

}  // namespace tavorin
