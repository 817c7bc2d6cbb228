#pragma once
// The platform's symbol encoders behind one interface, shared by the renderer, the ZPL writer and the
// tests (which hand in an encoder that lacks a symbology to see the placeholders).
#include <QByteArray>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tavorin {

enum class Symbology { Code128, QrCode };

// The modules of a symbol without quiet zones: `width` x `height`, row by row, true for dark.
// Code 128 has one row.
struct SymbolMatrix {
  int width = 0;
  int height = 0;
  std::vector<bool> dark;
  bool at(int col, int row) const { return dark[std::size_t(row) * std::size_t(width) + std::size_t(col)]; }
};

// Content an encoder cannot encode (characters outside Code 128, more data than QR version 40 holds).
struct EncodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SymbolEncoder {
 public:
  virtual ~SymbolEncoder() = default;
  virtual bool has(Symbology s) const = 0;
  // `utf8` is the element's content. Throws EncodeError on content the symbology cannot hold.
  virtual SymbolMatrix encode(Symbology s, const QByteArray& utf8) const = 0;
};

// zint for Code 128 (code sets chosen by zint), libqrencode for QR at level M in the smallest version.
std::shared_ptr<const SymbolEncoder> library_symbol_encoder();

// The one QR function: level M, smallest version, 8-bit mode, case kept; nothing when no encoder.
// Throws EncodeError for text holding a NUL or more than the largest version holds.
SymbolMatrix encode_qr(const SymbolEncoder& enc, const QByteArray& utf8);
// The QR side in modules without quiet zone, or nothing when there is no encoder or it refuses.
std::optional<int> qr_side_modules(const SymbolEncoder* enc, const QByteArray& utf8);

}  // namespace tavorin
