/*
 * Reads a Photoshop file front to back: header, two skipped sections, layer records, then the
 * merged image. Position is shared state in one FileReader, and every section ends with a seek to
 * its declared end, so a part that was read only partly does not shift the next. Text layers go
 * further: their block is read into memory, its descriptor is parsed by ByteCursor, and the engine
 * data inside that by EngineParser. Damage to the outer structure throws DocumentReadError, a
 * broken layer record ends the layer list, and damage inside a text block only marks that layer.
 */
#include "designer/psd_reader.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "designer/doc_import.h"

namespace tavorin {

namespace {

const QString DAMAGED = QStringLiteral("The Photoshop file is damaged or incomplete.");

[[noreturn]] void damaged(const QString& detail = {}) {
  throw DocumentReadError(detail.isEmpty() ? DAMAGED : DAMAGED + QLatin1Char(' ') + detail);
}

// Big-endian reads from the file at a position that is checked against the file's real size, so no
// declared length can send a read or an allocation past the end.
class FileReader {
 public:
  // Expects a file opened at its start, since pos_ begins at 0. After that all reads must go
  // through this object, or pos_ no longer matches the file's own position.
  explicit FileReader(QFile& f) : f_(f), size_(f.size()) {}
  qint64 pos() const { return pos_; }
  qint64 size() const { return size_; }
  qint64 left() const { return size_ - pos_; }
  void seek(qint64 p) {
    // The end itself is a valid target, so an empty last section can still be skipped.
    if (p < 0 || p > size_) damaged();
    if (p != pos_ && !f_.seek(p)) damaged();
    pos_ = p;
  }
  void skip(qint64 n) { seek(pos_ + n); }
  void read_into(char* out, qint64 n) {
    // Compares with what is left instead of adding n to pos_, so a huge length cannot overflow the
    // test.
    if (n < 0 || n > left()) damaged();
    if (n > 0 && f_.read(out, n) != n) damaged();
    pos_ += n;
  }
  QByteArray bytes(qint64 n) {
    if (n < 0 || n > left()) damaged();
    QByteArray b(qsizetype(n), Qt::Uninitialized);
    read_into(b.data(), n);
    return b;
  }
  // Takes at most 8 bytes, the size of the buffer. Each byte shifts the earlier ones up, so 01 02
  // gives 258 whatever the host's byte order.
  quint64 be(int n) {
    uchar b[8];
    read_into(reinterpret_cast<char*>(b), n);
    quint64 v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[i];
    return v;
  }
  quint8 u8() { return quint8(be(1)); }
  quint16 u16() { return quint16(be(2)); }
  quint32 u32() { return quint32(be(4)); }
  quint64 u64() { return be(8); }
  qint16 i16() { return qint16(u16()); }
  qint32 i32() { return qint32(u32()); }

 private:
  QFile& f_;
  qint64 size_;
  qint64 pos_ = 0;
};

// The same over bytes in memory, for the blocks read whole (type tool data, engine data).
class ByteCursor {
 public:
  // Keeps a reference, so the bytes must outlive the cursor. A start past the end makes left()
  // negative, and the first read then reports damage.
  ByteCursor(const QByteArray& d, qsizetype pos) : d_(d), pos_(pos) {}
  qsizetype pos() const { return pos_; }
  qsizetype left() const { return d_.size() - pos_; }
  void need(qint64 n) const {
    if (n < 0 || n > left()) damaged();
  }
  QByteArray bytes(qint64 n) {
    need(n);
    QByteArray b = d_.mid(pos_, qsizetype(n));
    pos_ += qsizetype(n);
    return b;
  }
  void skip(qint64 n) {
    need(n);
    pos_ += qsizetype(n);
  }
  quint64 be(int n) {
    need(n);
    quint64 v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | uchar(d_[pos_ + i]);
    pos_ += n;
    return v;
  }
  quint32 u32() { return quint32(be(4)); }
  quint16 u16() { return quint16(be(2)); }
  quint8 u8() { return quint8(be(1)); }
  // The bits are put together as an integer first and then copied, so the result does not depend
  // on the host's byte order.
  double f64() {
    const quint64 bits = be(8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }

 private:
  const QByteArray& d_;
  qsizetype pos_;
};

// --- action descriptors -------------------------------------------------------------------------

QString unicode_string(ByteCursor& c) {
  // The count is in UTF-16 units. It is checked against the bytes left before the reserve, so a
  // false count cannot cause a large allocation.
  const quint32 n = c.u32();
  c.need(qint64(n) * 2);
  QString s;
  s.reserve(int(n));
  for (quint32 i = 0; i < n; ++i) s.append(QChar(c.u16()));
  while (s.endsWith(QChar(0))) s.chop(1);
  return s;
}

QByteArray class_id(ByteCursor& c) {
  // A length of zero stands for a plain four-byte code: 00000000 followed by "Txt " gives the key
  // "Txt ".
  const quint32 n = c.u32();
  return c.bytes(n == 0 ? 4 : n);
}

// Declared ahead because descriptors and their values call each other.
ojson descriptor_body(ByteCursor& c, int depth);

void skip_reference(ByteCursor& c) {
  // Each entry starts with a four-byte form, which bounds the count. The comma expressions below
  // run left to right, so the fields are consumed in file order; the values are dropped.
  const quint32 n = c.u32();
  c.need(qint64(n) * 4);
  for (quint32 i = 0; i < n; ++i) {
    const QByteArray type = c.bytes(4);
    if (type == "prop") {
      unicode_string(c), class_id(c), class_id(c);
    } else if (type == "Clss") {
      unicode_string(c), class_id(c);
    } else if (type == "Enmr") {
      unicode_string(c), class_id(c), class_id(c), class_id(c);
    } else if (type == "rele") {
      unicode_string(c), class_id(c), c.u32();
    } else if (type == "Idnt" || type == "indx") {
      c.u32();
    } else if (type == "name") {
      unicode_string(c), class_id(c), unicode_string(c);
    } else {
      // An unknown form carries no length, so the position of whatever follows it cannot be known.
      damaged();
    }
  }
}

// The caller has already consumed the four-byte type; this reads the value after it and leaves the
// cursor on the next item. That holds for values returned as null too, because their bytes are
// still stepped over.
ojson descriptor_value(ByteCursor& c, const QByteArray& type, int depth) {
  // Nesting comes from the file, so this limit is what bounds the recursion on the stack.
  if (depth > PSD_MAX_NESTING) damaged();
  if (type == "Objc" || type == "GlbO") return descriptor_body(c, depth + 1);
  if (type == "VlLs") {
    const quint32 n = c.u32();
    c.need(qint64(n) * 4);
    ojson list = ojson::array();
    for (quint32 i = 0; i < n; ++i) list.push_back(descriptor_value(c, c.bytes(4), depth + 1));
    return list;
  }
  if (type == "doub") return c.f64();
  if (type == "UntF") {
    // The unit code is stepped over and only the number is kept.
    c.skip(4);
    return c.f64();
  }
  if (type == "UnFl") {
    c.skip(4);
    const quint32 n = c.u32();
    c.need(qint64(n) * 8);
    ojson list = ojson::array();
    for (quint32 i = 0; i < n; ++i) list.push_back(c.f64());
    return list;
  }
  if (type == "TEXT") return unicode_string(c).toStdString();
  if (type == "enum") {
    // Read into a variable first, because the operands of + have no fixed order of evaluation and
    // the type must be consumed before the value.
    const QByteArray t = class_id(c);
    return (t + '.' + class_id(c)).toStdString();
  }
  if (type == "long") return qint32(c.u32());
  if (type == "comp") return qint64(c.be(8));
  if (type == "bool") return c.u8() != 0;
  if (type == "type" || type == "GlbC") {
    unicode_string(c);
    return class_id(c).toStdString();
  }
  if (type == "obj ") {
    skip_reference(c);
    return nullptr;
  }
  if (type == "alis" || type == "Pth ") {
    c.skip(c.u32());
    return nullptr;
  }
  if (type == "tdta") {
    // Raw data stays binary in the tree; read_type_tool relies on that when it looks for the
    // engine data.
    const QByteArray raw = c.bytes(c.u32());
    return ojson::binary(std::vector<std::uint8_t>(raw.begin(), raw.end()));
  }
  damaged(QStringLiteral("(unknown descriptor value)"));
}

ojson descriptor_body(ByteCursor& c, int depth) {
  if (depth > PSD_MAX_NESTING) damaged();
  // The descriptor's name and class are read only to move past them.
  unicode_string(c);
  class_id(c);
  const quint32 n = c.u32();
  c.need(qint64(n) * 8);  // every item takes at least a key and a type
  ojson out = ojson::object();
  for (quint32 i = 0; i < n; ++i) {
    const std::string key = class_id(c).toStdString();
    const QByteArray type = c.bytes(4);
    // A repeated key keeps its last value. The depth is passed on unchanged here, as
    // descriptor_value adds the level when it goes into a nested object or list.
    out[key] = descriptor_value(c, type, depth);
  }
  return out;
}

// --- engine data ---------------------------------------------------------------------------------

class EngineParser {
 public:
  // Holds a reference, so the data must live as long as the parser.
  explicit EngineParser(const QByteArray& d) : d_(d) {}

  // Parses the first value only; bytes after it are not looked at.
  ojson document() {
    ws();
    ojson v = value(0);
    return v;
  }

 private:
  bool at_end() const { return i_ >= d_.size(); }
  // Gives a zero byte past the end, so two-character tests need no bounds check. A real zero byte
  // looks the same, which is why the end is tested with at_end().
  char peek(qsizetype k = 0) const { return i_ + k < d_.size() ? d_[i_ + k] : '\0'; }
  void ws() {
    while (!at_end()) {
      const char ch = d_[i_];
      if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\0' || ch == '\f')
        ++i_;
      else
        break;
    }
  }
  [[noreturn]] void fail() const { throw DocumentReadError(QStringLiteral("The text data of a layer could not be read.")); }

  static bool delimiter(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\0' || ch == '\f' || ch == '/' || ch == '[' ||
           ch == ']' || ch == '<' || ch == '>' || ch == '(' || ch == ')';
  }

  // Stops in front of a delimiter without consuming it, and is empty when it already stands on
  // one.
  QByteArray token() {
    const qsizetype start = i_;
    while (!at_end() && !delimiter(d_[i_])) ++i_;
    return d_.mid(start, i_ - start);
  }

  ojson value(int depth) {
    if (depth > PSD_MAX_NESTING) fail();
    ws();
    if (at_end()) fail();
    const char ch = peek();
    if (ch == '<' && peek(1) == '<') return dict(depth);
    if (ch == '[') return array(depth);
    if (ch == '(') return string();
    if (ch == '/') {
      ++i_;
      // A name loses its slash and becomes ordinary text, so /Left and (Left) give the same value.
      return QString::fromLatin1(token()).toStdString();
    }
    const QByteArray t = token();
    // A stray closing bracket or a single < ends up here with an empty token. Failing is needed,
    // since nothing was consumed and an array would otherwise loop forever.
    if (t.isEmpty()) fail();
    if (t == "true") return true;
    if (t == "false") return false;
    if (t == "null") return nullptr;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) fail();
    return v;
  }

  // Alternates names and values until the closing pair: << /A [1 2] >> gives an object whose A is
  // the list 1.0, 2.0. Running out of data before the close is a failure.
  ojson dict(int depth) {
    i_ += 2;
    ojson out = ojson::object();
    for (;;) {
      ws();
      if (at_end()) fail();
      if (peek() == '>' && peek(1) == '>') {
        i_ += 2;
        return out;
      }
      if (peek() != '/') fail();
      ++i_;
      const std::string key = QString::fromLatin1(token()).toStdString();
      out[key] = value(depth + 1);
    }
  }

  ojson array(int depth) {
    ++i_;
    ojson out = ojson::array();
    for (;;) {
      ws();
      if (at_end()) fail();
      if (peek() == ']') {
        ++i_;
        return out;
      }
      out.push_back(value(depth + 1));
    }
  }

  // A string's bytes as they stand, a backslash quoting the byte after it: Photoshop escapes only
  // the parentheses and the backslash, and the bytes are UTF-16 that may hold any value.
  ojson string() {
    ++i_;
    QByteArray raw;
    for (;;) {
      if (at_end()) fail();
      const char ch = d_[i_++];
      // The quoted byte is taken without being tested, so an escaped closing parenthesis does not
      // end the string.
      if (ch == '\\') {
        if (at_end()) fail();
        raw.append(d_[i_++]);
      } else if (ch == ')') {
        break;
      } else {
        raw.append(ch);
      }
    }
    QString s;
    // With the mark FE FF the bytes are big-endian UTF-16, so FE FF 00 41 becomes "A", and an odd
    // last byte is dropped. Without the mark each byte is one Latin-1 character.
    if (raw.size() >= 2 && uchar(raw[0]) == 0xFE && uchar(raw[1]) == 0xFF) {
      for (qsizetype k = 2; k + 1 < raw.size(); k += 2) s.append(QChar(char16_t((uchar(raw[k]) << 8) | uchar(raw[k + 1]))));
    } else {
      s = QString::fromLatin1(raw);
    }
    return s.toStdString();
  }

  const QByteArray& d_;
  qsizetype i_ = 0;
};

// --- layers ----------------------------------------------------------------------------------------

bool is_signature(const QByteArray& s) { return s == "8BIM" || s == "8B64"; }

// In version 2 files the blocks with these keys have an eight-byte length, and others four.
// Reading the wrong width would misplace everything after it in the section.
bool long_length_key(const QByteArray& key) {
  static const QList<QByteArray> keys = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                         "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
  return keys.contains(key);
}

// Tested before the block is loaded, so it also limits the memory one text layer takes; a larger
// block leaves the layer marked as unreadable text.
constexpr qint64 TYPE_TOOL_MAX_BYTES = 16ll << 20;
constexpr int TYPE_TOOL_VERSION = 1;
constexpr double TEXT_SCALE_MIN = 0.01, TEXT_SCALE_MAX = 100.0;

void read_type_tool(const QByteArray& data, PsdLayer& layer) {
  // Set before parsing, so a layer whose data fails is still known to be text. Fields filled
  // before a failure keep their values.
  layer.is_text = true;
  try {
    ByteCursor c(data, 0);
    if (c.u16() != TYPE_TOOL_VERSION) damaged();
    double t[6];
    for (double& v : t) v = c.f64();
    // The transform scales the type: its vertical scale times the style's size is the size shown.
    const double scale = std::hypot(t[2], t[3]);
    // The length of the vector is unaffected by rotation: (0, 2) and (-2, 0) both give 2, which
    // shows a 12 point style at 24. A scale outside the limits leaves the layer's default.
    if (std::isfinite(scale) && scale >= TEXT_SCALE_MIN && scale <= TEXT_SCALE_MAX) layer.text_scale = scale;
    c.u16();  // text version
    c.u32();  // descriptor version
    const ojson desc = descriptor_body(c, 0);
    if (auto it = desc.find("Txt "); it != desc.end() && it->is_string()) layer.text = QString::fromStdString(it->get<std::string>());
    if (auto it = desc.find("EngineData"); it != desc.end() && it->is_binary()) {
      const auto& bin = it->get_binary();
      // Unreadable style data leaves the text with the default style.
      if (qint64(bin.size()) <= PSD_MAX_ENGINE_BYTES) {
        // Caught here and not by the outer handler, so bad style data does not mark a layer with
        // good text as unreadable.
        try {
          layer.engine = parse_engine_data(QByteArray(reinterpret_cast<const char*>(bin.data()), qsizetype(bin.size())));
        } catch (const DocumentReadError&) {
          layer.engine = nullptr;
        }
      }
    }
  } catch (const DocumentReadError&) {
    layer.readable = false;
  }
}

// The tagged blocks of one layer record, up to `end`.
void read_layer_blocks(FileReader& r, qint64 end, int version, PsdLayer& layer, bool* divider) {
  // 12 bytes is the smallest block header: signature, key and a four-byte length.
  while (r.pos() + 12 <= end) {
    const qint64 at = r.pos();
    const QByteArray sig = r.bytes(4);
    if (!is_signature(sig)) {
      // Writers pad blocks to an even or a four-byte boundary; look for the next one there.
      bool found = false;
      // Tries one to three bytes further on. A match leaves the reader just behind the signature,
      // where the key is read in either case.
      for (qint64 pad = 1; pad <= 3 && at + pad + 12 <= end; ++pad) {
        r.seek(at + pad);
        if (is_signature(r.bytes(4))) {
          found = true;
          break;
        }
      }
      if (!found) return;
    }
    const QByteArray key = r.bytes(4);
    const quint64 len = (version == 2 && long_length_key(key)) ? r.u64() : r.u32();
    // A length running past the record ends the search quietly, and the layer keeps what was read
    // before.
    if (len > quint64(end - r.pos())) return;
    const qint64 data_end = r.pos() + qint64(len);
    if (key == "TySh") {
      if (qint64(len) <= TYPE_TOOL_MAX_BYTES)
        read_type_tool(r.bytes(qint64(len)), layer);
      else
        layer.is_text = true, layer.readable = false;
    } else if ((key == "lsct" || key == "lsdk") && len >= 4) {
      *divider = r.u32() == 3;  // the hidden marker that closes a group
    }
    // Jumps to the declared end however much of the block was used, so unknown and partly read
    // blocks need no special handling.
    r.seek(data_end);
  }
}

// One layer record; false when its structure is broken (the records after it cannot be found).
bool read_layer_record(FileReader& r, qint64 end, int version, PsdLayer& layer, bool* divider) {
  // 18 bytes are the four sides of the rectangle and the channel count.
  if (r.pos() + 18 > end) return false;
  layer.top = r.i32(), layer.left = r.i32(), layer.bottom = r.i32(), layer.right = r.i32();
  const int channels = r.u16();
  if (channels > PSD_MAX_CHANNELS) return false;
  // Each channel entry is a two-byte id and a length of four bytes, or eight in version 2.
  r.skip(qint64(channels) * (version == 2 ? 10 : 6));
  if (r.pos() + 16 > end || !is_signature(r.bytes(4))) return false;
  r.skip(8);  // blend mode, opacity, clipping, flags, filler
  const quint32 extra = r.u32();
  if (extra > quint64(end - r.pos())) return false;
  const qint64 extra_end = r.pos() + extra;
  const quint32 mask = r.u32();
  if (mask > quint64(extra_end - r.pos())) return false;
  r.skip(mask);
  const quint32 ranges = r.u32();
  if (ranges > quint64(extra_end - r.pos())) return false;
  r.skip(ranges);
  const int name_len = r.u8();
  // The length byte and the name together fill a multiple of four, and the length byte is already
  // read. A name of 5 gives 8 - 1 = 7 bytes to skip, an empty one 4 - 1 = 3.
  const qint64 padded = ((1 + name_len + 3) / 4) * 4 - 1;
  if (padded > extra_end - r.pos()) return false;
  r.skip(padded);
  read_layer_blocks(r, extra_end, version, layer, divider);
  // The next record starts here even when the block search stopped early.
  r.seek(extra_end);
  return true;
}

constexpr int LAYER_COUNT_MAX = 32767;

void read_layer_info(FileReader& r, qint64 end, PsdDocument& d) {
  if (r.pos() + 2 > end) return;
  const int count = r.i16();
  // A negative count means the first extra channel of the merged image is its transparency: -3
  // stands for three layers plus that flag. read_composite uses the flag, so the layers have to be
  // read first.
  if (count < 0) d.merged_alpha = true;
  const int n = std::min(std::abs(count), LAYER_COUNT_MAX);
  for (int i = 0; i < n; ++i) {
    PsdLayer layer;
    bool divider = false;
    // A record whose structure is broken hides every record after it: keep those read so far.
    if (!read_layer_record(r, end, d.version, layer, &divider)) return;
    // Group end markers are read like any record, to reach the next one, but are not kept.
    if (!divider) d.layers.push_back(std::move(layer));
  }
}

void read_layers_and_masks(FileReader& r, PsdDocument& d) {
  const quint64 len = d.version == 2 ? r.u64() : r.u32();
  if (len > quint64(r.left())) damaged();
  const qint64 end = r.pos() + qint64(len);
  if (len >= (d.version == 2 ? 8u : 4u)) {
    const quint64 info_len = d.version == 2 ? r.u64() : r.u32();
    if (info_len > quint64(end - r.pos())) damaged();
    const qint64 info_end = r.pos() + qint64(info_len);
    if (info_len > 0) read_layer_info(r, info_end, d);
    // Steps over the layers' pixel data, which follows the records and is not read.
    r.seek(info_end);
    // The global mask, then document-wide blocks: 16- and 32-bit documents keep their layers there.
    if (r.pos() + 4 <= end) {
      const quint32 mask = r.u32();
      if (mask <= quint64(end - r.pos())) {
        r.skip(mask);
        while (r.pos() + 12 <= end) {
          if (!is_signature(r.bytes(4))) break;
          const QByteArray key = r.bytes(4);
          const quint64 blen = (d.version == 2 && long_length_key(key)) ? r.u64() : r.u32();
          if (blen > quint64(end - r.pos())) break;
          const qint64 bend = r.pos() + qint64(blen);
          // Used only while no layer has been found, so the same layers cannot be added twice.
          if ((key == "Lr16" || key == "Lr32" || key == "Layr") && d.layers.empty()) read_layer_info(r, bend, d);
          // The next block is looked for at the next file position divisible by four, 1001
          // becoming 1004, but never beyond the section.
          r.seek(std::min(end, bend + (bend % 4 ? 4 - bend % 4 : 0)));
        }
      }
    }
  }
  // The merged image begins here, so each early stop above still leads to the right place.
  r.seek(end);
}

// --- the composite -------------------------------------------------------------------------------

int base_channels(int mode) {
  // Zero means the mode cannot be drawn, and read_composite then leaves the image out.
  switch (mode) {
    case PSD_MODE_GRAYSCALE: return 1;
    case PSD_MODE_RGB: return 3;
    case PSD_MODE_CMYK: return 4;
    default: return 0;
  }
}

QString mode_name(int mode) {
  static const char* names[] = {"Bitmap", "Grayscale", "Indexed", "RGB", "CMYK", "?", "?", "Multichannel", "Duotone", "Lab"};
  return mode >= 0 && mode <= 9 ? QString::fromLatin1(names[mode]) : QStringLiteral("mode %1").arg(mode);
}

// PackBits: a header h from 0 up copies h + 1 bytes, -1 to -127 repeats the next byte 1 - h times,
// and -128 does nothing. FE AA 02 80 00 2A unpacks to AA AA AA 80 00 2A.
void unpack_bits(const uchar* in, qsizetype n, uchar* out, qsizetype out_len) {
  qsizetype i = 0, o = 0;
  while (i < n && o < out_len) {
    const int h = qint8(in[i++]);
    if (h >= 0) {
      // Limited by the input and output left, so a false header cannot run past either buffer; the
      // step of h + 1 below then ends the loop.
      const qsizetype run = std::min<qsizetype>({h + 1, n - i, out_len - o});
      std::memcpy(out + o, in + i, size_t(run));
      i += h + 1;
      o += run;
    } else if (h != -128) {
      if (i >= n) break;
      const qsizetype run = std::min<qsizetype>(1 - h, out_len - o);
      std::memset(out + o, in[i++], size_t(run));
      o += run;
    }
  }
}

// Stores one decoded row of channel `ch` into the image.
void store_row(QImage& img, int y, int ch, int mode, int depth, const uchar* row) {
  const int w = img.width();
  uchar* line = img.scanLine(y);
  const auto sample = [&](int x) -> int {
    if (depth == 8) return row[x];
    // 16-bit samples are stored high byte first and scaled with rounding, so 65535 gives 255 and
    // 32768 gives 128.
    const int v = (row[2 * x] << 8) | row[2 * x + 1];
    return (v * 255 + 32767) / 65535;
  };
  // Format_(A)RGB32 keeps a pixel as the bytes B, G, R, A.
  const int base = base_channels(mode);
  if (ch == base) {  // the merged alpha
    for (int x = 0; x < w; ++x) line[4 * x + 3] = uchar(sample(x));
    return;
  }
  if (mode == PSD_MODE_GRAYSCALE) {
    for (int x = 0; x < w; ++x) line[4 * x] = line[4 * x + 1] = line[4 * x + 2] = uchar(sample(x));
    return;
  }
  // Black scales the three colours already in the pixel, so it must come after them. A stored
  // colour of 200 with a stored black of 128 gives (25600 + 127) / 255 = 100.
  if (mode == PSD_MODE_CMYK && ch == 3) {
    // Photoshop keeps CMYK inverted (255 is no ink), so each stored colour times the stored black is
    // the colour left on white paper.
    for (int x = 0; x < w; ++x) {
      const int k = sample(x);
      for (int b = 0; b < 3; ++b) line[4 * x + b] = uchar((line[4 * x + b] * k + 127) / 255);
    }
    return;
  }
  const int offset = 2 - ch;  // R, G, B (or the stored C, M, Y) into bytes 2, 1, 0
  for (int x = 0; x < w; ++x) line[4 * x + offset] = uchar(sample(x));
}

constexpr int COMPRESSION_RAW = 0, COMPRESSION_RLE = 1;

void read_composite(FileReader& r, PsdDocument& d) {
  const int compression = r.u16();
  const int base = base_channels(d.color_mode);
  const bool supported = base > 0 && d.channels >= base && (d.depth == 8 || d.depth == 16) &&
                         (compression == COMPRESSION_RAW || compression == COMPRESSION_RLE);
  // An unsupported image is not an error: the layers stay usable, and composite_kind describes
  // what was found.
  if (!supported) {
    d.composite_kind = QStringLiteral("%1, %2 bits, compression %3").arg(mode_name(d.color_mode)).arg(d.depth).arg(compression);
    return;
  }
  // Further channels, such as saved selections, are left unread; they come after the ones used
  // here.
  const int used = base + (d.merged_alpha && d.channels > base ? 1 : 0);
  const qint64 w = d.width, h = d.height;
  const qint64 row_bytes = w * (d.depth / 8);
  std::vector<quint32> counts;
  if (compression == COMPRESSION_RLE) {
    const int count_size = d.version == 2 ? 4 : 2;
    // The table has a row length for every channel, used or not. With 5 channels of 100 rows in
    // version 1 it takes 1000 bytes; 3 used channels read 600 of them, and the seek below passes
    // the rest.
    const qint64 table = qint64(d.channels) * h * count_size;
    if (table > r.left()) damaged();
    const qint64 data_start = r.pos() + table;
    counts.resize(size_t(used * h));
    qint64 total = 0;
    for (auto& c : counts) {
      c = quint32(r.be(count_size));
      total += c;
    }
    r.seek(data_start);
    // Checked before the image is allocated, so a truncated file fails early.
    if (total > r.left()) damaged();
  } else if (qint64(used) * h * row_bytes > r.left()) {
    damaged();
  }
  QImage img(int(w), int(h), used > base ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (img.isNull()) throw std::bad_alloc();
  // Also sets the alpha bytes to 255, which the colour channels never write.
  img.fill(0xFFFFFFFF);
  std::vector<uchar> row(static_cast<size_t>(row_bytes));
  QByteArray packed;
  // Channels are stored one after another, each with all its rows, so a pixel is complete only
  // after the last pass.
  for (int ch = 0; ch < used; ++ch) {
    for (int y = 0; y < h; ++y) {
      if (compression == COMPRESSION_RLE) {
        const quint32 n = counts[size_t(ch * h + y)];
        // PackBits never needs much more than the row itself; more is a damaged table.
        if (n > quint64(row_bytes) * 2 + 16) damaged();
        packed.resize(qsizetype(n));
        r.read_into(packed.data(), n);
        // Cleared for each row, so packed data that ends early leaves zeros and not the previous
        // row's samples.
        std::fill(row.begin(), row.end(), uchar(0));
        unpack_bits(reinterpret_cast<const uchar*>(packed.constData()), packed.size(), row.data(), qsizetype(row_bytes));
      } else {
        r.read_into(reinterpret_cast<char*>(row.data()), row_bytes);
      }
      store_row(img, y, ch, d.color_mode, d.depth, row.data());
    }
  }
  d.composite = std::move(img);
}

// Signature 4, version 2, reserved 6, channels 2, height 4, width 4, depth 2 and mode 2 bytes.
constexpr int PSD_HEADER_BYTES = 26;
constexpr int PSD_MAX_SIDE_V1 = 30000;

}  // namespace

ojson parse_engine_data(const QByteArray& data) { return EngineParser(data).document(); }

// The position is both input and output: it moves past the descriptor on success and stays as it
// was when parsing throws.
ojson parse_descriptor(const QByteArray& data, qsizetype* pos) {
  ByteCursor c(data, *pos);
  ojson out = descriptor_body(c, 0);
  *pos = c.pos();
  return out;
}

PsdDocument read_psd(const QString& path, qint64 max_pixels) {
  // Regular files only, asked before the open: opening a pipe waits for a writer that never comes.
  if (!QFileInfo(path).isFile()) throw DocumentReadError(QStringLiteral("This is not a file."));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw DocumentReadError(QStringLiteral("The file could not be read: %1").arg(f.errorString()));
  FileReader r(f);
  // The size is tested first, so a very short file is reported as not being a Photoshop file, not
  // as a damaged one.
  if (r.size() < PSD_HEADER_BYTES || r.bytes(4) != "8BPS") throw DocumentReadError(QStringLiteral("This is not a Photoshop file."));
  PsdDocument d;
  d.version = r.u16();
  if (d.version != 1 && d.version != 2) throw DocumentReadError(QStringLiteral("This Photoshop file version is not known."));
  r.skip(6);
  d.channels = r.u16();
  // Height is stored before width, and the two declarations are evaluated in that order.
  const quint32 h = r.u32(), w = r.u32();
  d.depth = r.u16();
  d.color_mode = r.u16();
  const quint32 max_side = d.version == 2 ? PSD_MAX_SIDE : PSD_MAX_SIDE_V1;
  if (d.channels < 1 || d.channels > PSD_MAX_CHANNELS || w < 1 || h < 1 || w > max_side || h > max_side)
    damaged(QStringLiteral("(its header is not valid)"));
  // Multiplied in 64 bits, and refused before the layers or the image are read, so the caller's
  // limit bounds the size of the image allocated later.
  if (qint64(w) * h > max_pixels)
    throw DocumentReadError(QStringLiteral("The Photoshop document is too large to import (%1 x %2 pixels).").arg(w).arg(h));
  d.width = int(w), d.height = int(h);
  r.skip(r.u32());  // colour mode data
  r.skip(r.u32());  // image resources
  read_layers_and_masks(r, d);
  read_composite(r, d);
  return d;
}

}  // namespace tavorin
