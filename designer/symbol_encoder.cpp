/*
 * Encodes text as Code 128 through zint or as QR through libqrencode, and copies either library's
 * result into a SymbolMatrix that owns its modules. LibrarySymbolEncoder picks the library by
 * symbology, and failures surface as EncodeError except in qr_side_modules, which turns them into
 * an empty result.
 */
#include "designer/symbol_encoder.h"

#include <qrencode.h>
#include <zint.h>

#include <cerrno>
#include <string>

namespace tavorin {

namespace {

SymbolMatrix zint_code128(const QByteArray& utf8) {
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
  if (!sym) throw EncodeError("Code 128 encoder could not start");
  sym->symbology = BARCODE_CODE128;
  sym->input_mode = UNICODE_MODE;  // zint turns UTF-8 into Latin-1 and refuses what does not fit
  const int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()));
  // Codes below ZINT_ERROR are warnings, and the symbol is still usable.
  if (rc >= ZINT_ERROR) throw EncodeError(std::string("Code 128 cannot encode this content: ") + sym->errtxt);
  SymbolMatrix m;
  m.width = sym->width;
  m.height = 1;
  m.dark.resize(std::size_t(m.width));
  // zint packs eight modules to a byte, lowest bit first: module 10 is bit 2 of byte 1.
  for (int i = 0; i < m.width; ++i) m.dark[std::size_t(i)] = (sym->encoded_data[0][i >> 3] >> (i & 7)) & 1;
  return m;
}

// libqrencode refuses an empty string; an input with no segments still gives the version 1 symbol.
QRcode* encode_empty_qr() {
  // Version 0 lets the library choose the smallest size. The input stays ours to free after
  // encoding.
  QRinput* in = QRinput_new2(0, QR_ECLEVEL_M);
  if (!in) return nullptr;
  QRcode* q = QRcode_encodeInput(in);
  QRinput_free(in);
  return q;
}

SymbolMatrix qrencode_matrix(const QByteArray& utf8) {
  // The library call below takes a C string and would silently stop at the first NUL.
  if (utf8.contains('\0')) throw EncodeError("QR content holds a NUL character");
  constexpr int CASE_SENSITIVE = 1;  // 0 would upper-case the text before encoding
  QRcode* q = utf8.isEmpty() ? encode_empty_qr()
                             : QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, CASE_SENSITIVE);
  if (!q) {
    if (errno == ERANGE) throw EncodeError("Too much data for a QR code");
    throw EncodeError("QR code could not be encoded");
  }
  SymbolMatrix m;
  m.width = m.height = q->width;
  m.dark.resize(std::size_t(q->width) * std::size_t(q->width));
  // Only the lowest bit tells dark from light; the others describe the module's role.
  for (std::size_t i = 0; i < m.dark.size(); ++i) m.dark[i] = q->data[i] & 1;
  QRcode_free(q);
  return m;
}

class LibrarySymbolEncoder final : public SymbolEncoder {
 public:
  // encode sends whatever is not Code 128 to QR, so a new symbology needs changes in both methods.
  bool has(Symbology) const override { return true; }
  SymbolMatrix encode(Symbology s, const QByteArray& utf8) const override {
    return s == Symbology::Code128 ? zint_code128(utf8) : qrencode_matrix(utf8);
  }
};

}  // namespace

std::shared_ptr<const SymbolEncoder> library_symbol_encoder() {
  // The encoder holds no state, so one instance serves all callers.
  static const auto enc = std::make_shared<const LibrarySymbolEncoder>();
  return enc;
}

SymbolMatrix encode_qr(const SymbolEncoder& enc, const QByteArray& utf8) { return enc.encode(Symbology::QrCode, utf8); }

std::optional<int> qr_side_modules(const SymbolEncoder* enc, const QByteArray& utf8) {
  if (!enc || !enc->has(Symbology::QrCode)) return std::nullopt;
  try {
    return encode_qr(*enc, utf8).width;
  } catch (const EncodeError&) {
    return std::nullopt;
  }
}

}  // namespace tavorin
