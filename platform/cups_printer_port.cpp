#include "platform/cups_printer_port.h"

// The label drivers CUPS ships are PPD drivers; libcups marks its PPD calls deprecated, but they are
// the only way to get the raster header such a driver expects.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/cups.h>
#include <cups/ppd.h>
#include <cups/raster.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <vector>

#include "platform/file_checks.h"
#include "platform/page_pdf.h"

namespace tavorin {

namespace {

constexpr int CONNECT_TIMEOUT_MS = 10000;
constexpr double POINTS_PER_INCH = 72.0;
constexpr double HUNDREDTHS_MM_PER_INCH = 2540.0;
constexpr double CM_PER_INCH = 2.54;
constexpr int PPD_PATH_BYTES = 1024;  // what cupsGetPPD3 asks of its buffer

const char* const FORMAT_CUPS_RASTER = "application/vnd.cups-raster";
const char* const FORMAT_PWG_RASTER = "image/pwg-raster";
const char* const FORMAT_PDF = "application/pdf";

enum class Road { CupsRaster, PwgRaster, Pdf };

struct HttpClose {
  void operator()(http_t* h) const { httpClose(h); }
};
using Http = std::unique_ptr<http_t, HttpClose>;
struct IppDelete {
  void operator()(ipp_t* i) const { ippDelete(i); }
};
using Ipp = std::unique_ptr<ipp_t, IppDelete>;
struct PpdClose {
  void operator()(ppd_file_t* p) const { ppdClose(p); }
};
using Ppd = std::unique_ptr<ppd_file_t, PpdClose>;

QString last_cups_error() {
  const char* text = cupsLastErrorString();
  if (text && *text) return QString::fromUtf8(text);
  const QString status = QString::fromUtf8(ippErrorString(cupsLastError()));
  return status.isEmpty() ? QStringLiteral("The print service gave no reason.") : status;
}

Http connect_to(const QString& server, QString* error) {
  const QByteArray wanted = server.isEmpty() ? qgetenv("CUPS_SERVER") : server.toUtf8();
  // nullptr sends libcups back to its own configuration, so an earlier call leaves nothing behind.
  cupsSetServer(wanted.isEmpty() ? nullptr : wanted.constData());
  Http http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, CONNECT_TIMEOUT_MS,
                         nullptr));
  if (!http && error) {
    *error = QStringLiteral("Unable to connect to the print service at %1: %2")
                 .arg(QString::fromUtf8(cupsServer()), QString::fromLocal8Bit(std::strerror(errno)));
  }
  return http;
}

int dots(double length, double units_per_inch, int dpi) {
  return int(std::lround(length * dpi / units_per_inch));
}

// How one queue takes a raster page.
struct QueueInfo {
  Road road = Road::Pdf;
  const char* mime = FORMAT_PDF;  // the document format the job names
  PrintablePage page;
  cups_page_header2_t header{};  // CUPS raster road: the driver's header at its defaults
  QString pwg_type;              // PWG raster road
  QSizeF media_pt;               // the whole media, for the PWG and PDF roads
  QPoint offset;                 // where the printable area starts on the media, in dots
};

QByteArray queue_uri(const QString& queue) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   queue.toUtf8().constData());
  return uri;
}

Ipp printer_attributes(http_t* http, const QString& queue, QString* error) {
  if (queue.trimmed().isEmpty()) {
    *error = QStringLiteral("No printer was named.");
    return nullptr;
  }
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri(queue).constData());
  static const char* const wanted[] = {"document-format-supported", "media-col-default",
                                       "printer-resolution-default", "pwg-raster-document-type-supported"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                nullptr, wanted);
  Ipp response(cupsDoRequest(http, request, "/"));
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    *error = last_cups_error();
    return nullptr;
  }
  return response;
}

QStringList strings_of(ipp_t* ipp, const char* name) {
  QStringList out;
  ipp_attribute_t* a = ippFindAttribute(ipp, name, IPP_TAG_ZERO);
  for (int i = 0; a && i < ippGetCount(a); ++i) out << QString::fromUtf8(ippGetString(a, i, nullptr)).toLower();
  return out;
}

// The bilevel PWG type the device takes, preferring the one that needs no conversion of our bits.
QString pwg_type_for(const QStringList& supported) {
  for (const char* t : {"black_1", "sgray_1", "sgray_8"}) {
    if (supported.contains(QLatin1String(t))) return QString::fromLatin1(t);
  }
  return QStringLiteral("black_1");
}

struct PpdFilter {
  QString source, destination, program;
};

std::vector<PpdFilter> ppd_filters(ppd_file_t* ppd) {
  std::vector<PpdFilter> out;
  for (ppd_attr_t* a = ppdFindAttr(ppd, "cupsFilter2", nullptr); a; a = ppdFindNextAttr(ppd, "cupsFilter2", nullptr)) {
    const QStringList f = QString::fromUtf8(a->value ? a->value : "").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() >= 4) out.push_back({f[0], f[1], f[3]});
  }
  if (!out.empty()) return out;  // with cupsFilter2 lines, CUPS ignores the older cupsFilter ones
  for (int i = 0; i < ppd->num_filters; ++i) {
    const QStringList f = QString::fromUtf8(ppd->filters[i]).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() >= 3) out.push_back({f[0], QString(), f[2]});
  }
  return out;
}

// The raster layouts we can fill from a two-level page.
bool header_supported(const cups_page_header2_t& h) {
  if (h.cupsColorOrder != CUPS_ORDER_CHUNKED) return false;
  if (h.cupsBitsPerColor != 1 && h.cupsBitsPerColor != 8) return false;
  switch (h.cupsColorSpace) {
    case CUPS_CSPACE_K:
    case CUPS_CSPACE_W:
    case CUPS_CSPACE_SW:
      return h.cupsBitsPerPixel == h.cupsBitsPerColor;
    case CUPS_CSPACE_RGB:
    case CUPS_CSPACE_SRGB:
    case CUPS_CSPACE_ADOBERGB:
      return h.cupsBitsPerColor == 8 && h.cupsBitsPerPixel == 24;
    case CUPS_CSPACE_CMYK:
      return h.cupsBitsPerColor == 8 && h.cupsBitsPerPixel == 32;
    default:
      return false;
  }
}

// What the queue's driver takes as it is. A filter "-" passes its input straight to the device: one
// whose device format is PWG raster takes PWG raster, whatever MIME type it names its input (the
// pwgrast driver names it CUPS raster, of which PWG raster is a subset). Otherwise a filter that
// reads CUPS raster is the driver's own rasteriser. Anything else gets the PDF.
struct DriverInput {
  Road road = Road::Pdf;
  const char* mime = FORMAT_PDF;
};

DriverInput driver_input(ppd_file_t* ppd, const cups_page_header2_t& h) {
  const QLatin1String pwg(FORMAT_PWG_RASTER), cups_raster(FORMAT_CUPS_RASTER), pass(QLatin1String("-"));
  bool driver_takes_cups_raster = false;
  for (const PpdFilter& f : ppd_filters(ppd)) {
    const bool to_pwg_device = f.destination == pwg || (f.destination.isEmpty() && f.source == pwg);
    if (f.program == pass && to_pwg_device && (f.source == pwg || f.source == cups_raster))
      return {Road::PwgRaster, f.source == pwg ? FORMAT_PWG_RASTER : FORMAT_CUPS_RASTER};
    if (f.source == cups_raster && f.program != pass) driver_takes_cups_raster = true;
  }
  if (driver_takes_cups_raster && header_supported(h)) return {Road::CupsRaster, FORMAT_CUPS_RASTER};
  return {};
}

QStringList ppd_pwg_types(ppd_file_t* ppd) {
  QStringList out;
  if (ppd_option_t* o = ppdFindOption(ppd, "PwgRasterDocumentType")) {
    for (int i = 0; i < o->num_choices; ++i) out << QString::fromUtf8(o->choices[i].choice).toLower();
  }
  return out;
}

std::unique_ptr<QueueInfo> info_from_ppd(const QString& ppd_path, ipp_t* attrs, QString* error) {
  Ppd ppd(ppdOpenFile(QFile::encodeName(ppd_path).constData()));
  if (!ppd) {
    *error = QStringLiteral("The printer's driver description cannot be read.");
    return nullptr;
  }
  ppdMarkDefaults(ppd.get());
  auto info = std::make_unique<QueueInfo>();
  cups_page_header2_t& h = info->header;
  if (cupsRasterInterpretPPD(&h, ppd.get(), 0, nullptr, nullptr) < 0) {
    *error = QString::fromUtf8(cupsRasterErrorString());
    if (error->isEmpty()) *error = QStringLiteral("The printer's driver gives no page size.");
    return nullptr;
  }
  const DriverInput input = driver_input(ppd.get(), h);
  info->road = input.road;
  info->mime = input.mime;
  info->page = {int(h.cupsWidth), int(h.cupsHeight), int(h.HWResolution[0]), int(h.HWResolution[1])};
  info->media_pt = QSizeF(h.cupsPageSize[0], h.cupsPageSize[1]);
  info->offset = QPoint(dots(h.cupsImagingBBox[0], POINTS_PER_INCH, info->page.dpi_x),
                        dots(h.cupsPageSize[1] - h.cupsImagingBBox[3], POINTS_PER_INCH, info->page.dpi_y));
  QStringList types = strings_of(attrs, "pwg-raster-document-type-supported");
  types += ppd_pwg_types(ppd.get());
  info->pwg_type = pwg_type_for(types);
  return info;
}

int integer_in(ipp_t* col, const char* name, int fallback = 0) {
  ipp_attribute_t* a = col ? ippFindAttribute(col, name, IPP_TAG_INTEGER) : nullptr;
  return a ? ippGetInteger(a, 0) : fallback;
}

// A queue without a driver description (driverless): what it reports over IPP.
std::unique_ptr<QueueInfo> info_from_ipp(ipp_t* attrs, QString* error) {
  ipp_attribute_t* col_attr = ippFindAttribute(attrs, "media-col-default", IPP_TAG_BEGIN_COLLECTION);
  ipp_t* col = col_attr ? ippGetCollection(col_attr, 0) : nullptr;
  ipp_attribute_t* size_attr = col ? ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION) : nullptr;
  ipp_t* size = size_attr ? ippGetCollection(size_attr, 0) : nullptr;
  ipp_attribute_t* res = ippFindAttribute(attrs, "printer-resolution-default", IPP_TAG_RESOLUTION);
  const int x = integer_in(size, "x-dimension"), y = integer_in(size, "y-dimension");
  if (x <= 0 || y <= 0 || !res) {
    *error = QStringLiteral("The printer reports no default media size or resolution.");
    return nullptr;
  }
  ipp_res_t units = IPP_RES_PER_INCH;
  int yres = 0;
  int xres = ippGetResolution(res, 0, &yres, &units);
  if (units == IPP_RES_PER_CM) {
    xres = int(std::lround(xres * CM_PER_INCH));
    yres = int(std::lround(yres * CM_PER_INCH));
  }
  const int left = integer_in(col, "media-left-margin"), right = integer_in(col, "media-right-margin");
  const int top = integer_in(col, "media-top-margin"), bottom = integer_in(col, "media-bottom-margin");
  auto info = std::make_unique<QueueInfo>();
  const QStringList formats = strings_of(attrs, "document-format-supported");
  info->road = formats.contains(QLatin1String(FORMAT_PWG_RASTER)) ? Road::PwgRaster : Road::Pdf;
  info->mime = info->road == Road::PwgRaster ? FORMAT_PWG_RASTER : FORMAT_PDF;
  info->page = {dots(x - left - right, HUNDREDTHS_MM_PER_INCH, xres), dots(y - top - bottom, HUNDREDTHS_MM_PER_INCH, yres),
                xres, yres};
  info->media_pt = QSizeF(x * POINTS_PER_INCH / HUNDREDTHS_MM_PER_INCH, y * POINTS_PER_INCH / HUNDREDTHS_MM_PER_INCH);
  info->offset = QPoint(dots(left, HUNDREDTHS_MM_PER_INCH, xres), dots(top, HUNDREDTHS_MM_PER_INCH, yres));
  info->pwg_type = pwg_type_for(strings_of(attrs, "pwg-raster-document-type-supported"));
  return info;
}

// The page as one "is black" flag per dot, whatever two-level format it came in.
class BlackDots {
 public:
  explicit BlackDots(const QImage& page) {
    mono_ = page.format() == QImage::Format_Mono ? page
                                                 : page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    one_is_black_ = mono_.colorCount() >= 2 && qGray(mono_.color(1)) < qGray(mono_.color(0));
  }
  int width() const { return mono_.width(); }
  int height() const { return mono_.height(); }
  bool black(int x, int y) const {
    const uchar* line = mono_.constScanLine(y);
    const bool bit = (line[x >> 3] >> (7 - (x & 7))) & 1;
    return bit == one_is_black_;
  }
  // Row y as packed bits, set for black when black_is_one and for white otherwise; bytes past the
  // page's width are white.
  void packed_row(int y, bool black_is_one, uchar* out, size_t bytes) const {
    const uchar* line = mono_.constScanLine(y);
    const size_t used = size_t(width() + 7) / 8;
    const bool invert = black_is_one != one_is_black_;
    for (size_t i = 0; i < used; ++i) out[i] = invert ? uchar(~line[i]) : line[i];
    if (const int tail = width() % 8) {
      const uchar keep = uchar(0xFF << (8 - tail));
      out[used - 1] = black_is_one ? uchar(out[used - 1] & keep) : uchar(out[used - 1] | uchar(~keep));
    }
    std::fill(out + used, out + bytes, uchar(black_is_one ? 0x00 : 0xFF));
  }

 private:
  QImage mono_;
  bool one_is_black_ = false;
};

// One raster row of the header's layout; dots outside the page are white.
void fill_row(const BlackDots& page, const cups_page_header2_t& h, QPoint offset, unsigned row, std::vector<uchar>& out) {
  const bool black_is_one = h.cupsColorSpace == CUPS_CSPACE_K || h.cupsColorSpace == CUPS_CSPACE_CMYK;
  const int py = int(row) - offset.y();
  const bool row_on_page = py >= 0 && py < page.height();
  if (h.cupsBitsPerColor == 1 && offset.isNull() && row_on_page && unsigned(page.width()) <= h.cupsWidth) {
    page.packed_row(py, black_is_one, out.data(), out.size());
    return;
  }
  if (h.cupsBitsPerColor == 1) {
    std::fill(out.begin(), out.end(), uchar(black_is_one ? 0x00 : 0xFF));
    for (unsigned x = 0; row_on_page && x < h.cupsWidth; ++x) {
      const int px = int(x) - offset.x();
      if (px < 0 || px >= page.width() || !page.black(px, py)) continue;
      const uchar bit = uchar(0x80 >> (x & 7));
      if (black_is_one) out[x >> 3] |= bit; else out[x >> 3] &= uchar(~bit);
    }
    return;
  }
  const unsigned channels = h.cupsBitsPerPixel / 8;
  for (unsigned x = 0; x < h.cupsWidth; ++x) {
    const int px = int(x) - offset.x();
    const bool black = row_on_page && px >= 0 && px < page.width() && page.black(px, py);
    uchar* p = &out[x * channels];
    if (h.cupsColorSpace == CUPS_CSPACE_CMYK) {
      p[0] = p[1] = p[2] = 0;
      p[3] = black ? 255 : 0;
    } else {
      const uchar v = (black == black_is_one) ? 255 : 0;
      std::fill(p, p + channels, v);
    }
  }
}

// libcups adds the reason of each raster failure to one text it keeps for the thread, so the part
// added after a mark is the reason of this failure alone.
size_t raster_error_mark() {
  const char* text = cupsRasterErrorString();
  return text ? std::strlen(text) : 0;
}

QString raster_error_since(size_t mark, const QString& fallback) {
  const char* text = cupsRasterErrorString();
  if (!text) return fallback;
  const QString added = QString::fromUtf8(std::strlen(text) >= mark ? text + mark : text).trimmed();
  return added.isEmpty() ? fallback : added;
}

ssize_t append_bytes(void* ctx, unsigned char* buffer, size_t length) {
  static_cast<QByteArray*>(ctx)->append(reinterpret_cast<const char*>(buffer), qsizetype(length));
  return ssize_t(length);
}

QByteArray encode_raster(const QImage& image, const QueueInfo& info, QString* error) {
  cups_page_header2_t h = info.header;
  QPoint offset;
  cups_mode_t mode = CUPS_RASTER_WRITE;
  const QString cannot_write = QStringLiteral("The raster page cannot be written.");
  if (info.road == Road::PwgRaster) {
    const QString no_media = QStringLiteral("The printer's media cannot be described in PWG raster.");
    const int w = int(std::lround(info.media_pt.width() * HUNDREDTHS_MM_PER_INCH / POINTS_PER_INCH));
    const int l = int(std::lround(info.media_pt.height() * HUNDREDTHS_MM_PER_INCH / POINTS_PER_INCH));
    pwg_media_t* media = pwgMediaForSize(w, l);
    if (!media) {
      *error = no_media;
      return {};
    }
    const size_t mark = raster_error_mark();
    if (!cupsRasterInitPWGHeader(&h, media, info.pwg_type.toLatin1().constData(), info.page.dpi_x, info.page.dpi_y,
                                 "one-sided", nullptr)) {
      *error = raster_error_since(mark, no_media);
      return {};
    }
    offset = info.offset;
    mode = CUPS_RASTER_WRITE_PWG;
  }
  QByteArray bytes;
  size_t mark = raster_error_mark();
  cups_raster_t* raster = cupsRasterOpenIO(append_bytes, &bytes, mode);
  if (raster) mark = raster_error_mark();  // a new stream starts the text afresh
  if (!raster || !cupsRasterWriteHeader2(raster, &h)) {
    if (raster) cupsRasterClose(raster);
    *error = raster_error_since(mark, cannot_write);
    return {};
  }
  const BlackDots page(image);
  std::vector<uchar> row(h.cupsBytesPerLine);
  for (unsigned y = 0; y < h.cupsHeight; ++y) {
    fill_row(page, h, offset, y, row);
    if (cupsRasterWritePixels(raster, row.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) {
      cupsRasterClose(raster);
      *error = raster_error_since(mark, cannot_write);
      return {};
    }
  }
  cupsRasterClose(raster);
  return bytes;
}

// Create-Job by hand: cupsCreateJob first fetches every attribute of the destination, which costs
// more than the rest of a copy.
// The scheduler keeps a job-uuid the client supplies, so a job can be looked up by it later.
void add_job_uuid(ipp_t* request, const QString& job_uuid) {
  if (job_uuid.isEmpty()) return;
  ippAddString(request, IPP_TAG_JOB, IPP_TAG_URI, "job-uuid", nullptr, job_uuid.toUtf8().constData());
}

int create_job(http_t* http, const QString& queue, const QByteArray& title, const QString& job_uuid) {
  ipp_t* request = ippNewRequest(IPP_OP_CREATE_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri(queue).constData());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
  add_job_uuid(request, job_uuid);
  Ipp response(cupsDoRequest(http, request, "/"));
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) return 0;
  ipp_attribute_t* id = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
  return id ? ippGetInteger(id, 0) : 0;
}

// Hands the document over in pieces: write_all gets a writer and returns false when it could not read
// its source (error says why).
using DocumentWriter = std::function<bool(const std::function<bool(const char*, size_t)>& write, QString* error)>;

PortResult send_document(http_t* http, const QString& queue, const QString& title, const char* format,
                         const QString& job_uuid, const DocumentWriter& write_all) {
  const QByteArray name = queue.toUtf8();
  const QByteArray job_title = ipp_job_title(title);
  const int job = create_job(http, queue, job_title, job_uuid);
  if (job == 0) return {last_cups_error()};
  auto fail = [&](QString error = {}) {
    if (error.isEmpty()) error = last_cups_error();
    cupsCancelJob2(http, name.constData(), job, 0);
    return PortResult{error, job};
  };
  if (cupsStartDocument(http, name.constData(), job, job_title.constData(), format, 1) != HTTP_STATUS_CONTINUE)
    return fail();
  bool sent = true;
  QString source_error;
  const bool read = write_all(
      [&](const char* data, size_t size) {
        sent = cupsWriteRequestData(http, data, size) == HTTP_STATUS_CONTINUE;
        return sent;
      },
      &source_error);
  if (!sent) return fail();
  if (!read) {
    cupsFinishDocument(http, name.constData());
    return fail(source_error);
  }
  if (cupsFinishDocument(http, name.constData()) > IPP_STATUS_OK_CONFLICTING) return fail();
  return {QString(), job};
}

// libcups sends a request's document from a file: this one lives in memory and is read from its start.
// -1, with the reason, when there is none.
int memory_file_of(const QByteArray& data, QString* error) {
  const int fd = ::memfd_create("tavorin-page", MFD_CLOEXEC);
  qsizetype done = 0;
  while (fd >= 0 && done < data.size()) {
    const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
    if (n <= 0) break;
    done += n;
  }
  if (fd >= 0 && done == data.size() && ::lseek(fd, 0, SEEK_SET) == 0) return fd;
  *error = QStringLiteral("The page cannot be handed to the print service: %1")
               .arg(QString::fromLocal8Bit(std::strerror(errno)));
  if (fd >= 0) ::close(fd);
  return -1;
}

// A page in hand goes as one Print-Job: one request, where Create-Job and Send-Document take two and
// the scheduler answers each before the next may go.
PortResult print_document(http_t* http, const QString& queue, const QString& title, const char* format,
                          const QByteArray& document, const QString& job_uuid) {
  PortResult result;
  const int fd = memory_file_of(document, &result.error);
  if (fd < 0) return result;
  const QByteArray job_title = ipp_job_title(title);
  ipp_t* request = ippNewRequest(IPP_OP_PRINT_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri(queue).constData());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job_title.constData());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr, job_title.constData());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, format);
  add_job_uuid(request, job_uuid);
  Ipp response(cupsDoIORequest(http, request, "/", fd, -1));  // takes the request
  ::close(fd);
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) return {last_cups_error()};
  ipp_attribute_t* id = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
  return {QString(), id ? ippGetInteger(id, 0) : 0};
}

}  // namespace

struct CupsPrinterPort::Impl {
  struct CachedPpd {
    std::time_t modtime = 0;
    QString path;
    std::shared_ptr<const QueueInfo> info;  // parsed from this copy of the PPD
    bool changed = true;
  };
  // The documents of the last pages sent, so every copy of one page is encoded once, and so are the
  // pages of a kit scanned again (the print roads keep their pages, and with them their cache keys).
  static constexpr std::size_t KEPT_DOCUMENTS = 16;
  struct CachedDocument {
    QString queue;
    qint64 image_key = 0;
    std::shared_ptr<const QueueInfo> info;
    QByteArray bytes;
  };
  // A queue's description, reused for the copies of one print action instead of two more requests per job.
  struct FreshInfo {
    std::shared_ptr<const QueueInfo> info;
    QElapsedTimer age;
  };
  static constexpr qint64 DESCRIPTION_FRESH_MS = 2000;
  QString server;
  QTemporaryDir ppd_dir;
  std::map<QString, CachedPpd> ppds;
  std::map<QString, FreshInfo> fresh;
  std::list<CachedDocument> documents;  // the most recent first

  // The queue's driver description, fetched again only when the scheduler's copy changed. libcups
  // empties the file it is handed before it asks, so it always gets a fresh name and the answer is
  // copied into our folder.
  QString fetch_ppd(http_t* http, const QString& queue) {
    CachedPpd& cached = ppds[queue];
    char buffer[PPD_PATH_BYTES] = {};
    const http_status_t status = cupsGetPPD3(http, queue.toUtf8().constData(), &cached.modtime, buffer, sizeof buffer);
    const QString fetched = QFile::decodeName(buffer);
    cached.changed = status != HTTP_STATUS_NOT_MODIFIED;
    if (status == HTTP_STATUS_OK) {
      if (cached.path.isEmpty()) cached.path = ppd_dir.filePath(QStringLiteral("queue-%1.ppd").arg(ppds.size()));
      QFile::remove(cached.path);
      const bool copied = QFile::copy(fetched, cached.path);
      QFile::remove(fetched);
      if (copied) return cached.path;
    } else {
      if (!fetched.isEmpty()) QFile::remove(fetched);
      if (status == HTTP_STATUS_NOT_MODIFIED && !cached.path.isEmpty()) return cached.path;
    }
    ppds.erase(queue);
    return {};
  }

  std::shared_ptr<const QueueInfo> describe(http_t* http, const QString& queue, QString* error) {
    auto it = fresh.find(queue);
    if (it != fresh.end() && it->second.age.isValid() && it->second.age.elapsed() < DESCRIPTION_FRESH_MS) {
      return it->second.info;
    }
    auto info = describe_now(http, queue, error);
    if (info) {
      FreshInfo& f = fresh[queue];
      f.info = info;
      f.age.start();
    } else {
      fresh.erase(queue);
    }
    return info;
  }

  std::shared_ptr<const QueueInfo> describe_now(http_t* http, const QString& queue, QString* error) {
    Ipp attrs = printer_attributes(http, queue, error);
    if (!attrs) return nullptr;
    const QString ppd = fetch_ppd(http, queue);
    if (!ppd.isEmpty()) {
      CachedPpd& cached = ppds[queue];
      if (cached.info && !cached.changed) return cached.info;
      cached.info = checked(info_from_ppd(ppd, attrs.get(), error), error);
      return cached.info;
    }
    return checked(info_from_ipp(attrs.get(), error), error);
  }

  static std::shared_ptr<const QueueInfo> checked(std::unique_ptr<QueueInfo> info, QString* error) {
    if (info && !info->page.valid()) {
      *error = QStringLiteral("The printer reports an empty printable area.");
      return nullptr;
    }
    return info;
  }

  QByteArray document_for(const QString& queue, const std::shared_ptr<const QueueInfo>& info, const QImage& page,
                          QString* error) {
    const auto same = [&](const CachedDocument& d) {
      return d.queue == queue && d.image_key == page.cacheKey() && d.info == info;
    };
    if (auto it = std::find_if(documents.begin(), documents.end(), same); it != documents.end()) {
      documents.splice(documents.begin(), documents, it);
      return it->bytes;
    }
    QByteArray bytes = info->road == Road::Pdf
                           ? one_page_pdf(page, info->media_pt, info->offset, info->page.dpi_x, info->page.dpi_y)
                           : encode_raster(page, *info, error);
    if (bytes.isEmpty()) {
      if (error->isEmpty()) *error = QStringLiteral("The page cannot be written for this printer.");
      return {};
    }
    documents.push_front({queue, page.cacheKey(), info, bytes});
    if (documents.size() > KEPT_DOCUMENTS) documents.pop_back();
    return bytes;
  }
};

CupsPrinterPort::CupsPrinterPort(QString server) : impl_(std::make_unique<Impl>()) {
  impl_->server = std::move(server);
}

CupsPrinterPort::~CupsPrinterPort() = default;

QStringList CupsPrinterPort::list_printers() {
  Http http = connect_to(impl_->server, nullptr);
  if (!http) return {};
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  Ipp response(cupsDoRequest(http.get(), request, "/"));
  QStringList names;
  if (!response || cupsLastError() > IPP_STATUS_OK_CONFLICTING) return names;  // also: no printers at all
  for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a; a = ippNextAttribute(response.get())) {
    const char* name = ippGetName(a);
    if (name && std::strcmp(name, "printer-name") == 0 && ippGetValueTag(a) == IPP_TAG_NAME)
      names << QString::fromUtf8(ippGetString(a, 0, nullptr));
  }
  return names;
}

PageResult CupsPrinterPort::printable_page(const QString& queue) {
  PageResult result;
  Http http = connect_to(impl_->server, &result.error);
  if (!http) return result;
  if (auto info = impl_->describe(http.get(), queue, &result.error)) result.page = info->page;
  return result;
}

QString CupsPrinterPort::raster_format(const QString& queue) {
  QString error;
  Http http = connect_to(impl_->server, &error);
  if (!http) return {};
  auto info = impl_->describe(http.get(), queue, &error);
  return info ? QString::fromLatin1(info->mime) : QString();
}

PortResult CupsPrinterPort::submit_raster(const QString& queue, const QString& title, const QImage& page,
                                          const QString& job_uuid) {
  PortResult result;
  Http http = connect_to(impl_->server, &result.error);
  if (!http) return result;
  auto info = impl_->describe(http.get(), queue, &result.error);
  if (!info) return result;
  if (page.width() != info->page.width || page.height() != info->page.height) {
    result.error = QStringLiteral("The page is %1 x %2 dots, but the printer's printable area is %3 x %4 dots.")
                       .arg(page.width()).arg(page.height()).arg(info->page.width).arg(info->page.height);
    return result;
  }
  const QByteArray document = impl_->document_for(queue, info, page, &result.error);
  // A page that could not be encoded fails the copy with the encoder's reason; no job is made for it.
  if (document.isEmpty()) return result;
  return print_document(http.get(), queue, title, info->mime, document, job_uuid);
}

PortResult CupsPrinterPort::submit_file(const QString& queue, const QString& title, const QString& path,
                                        const QString& job_uuid) {
  constexpr qint64 CHUNK_BYTES = 64 * 1024;
  PortResult result;
  // A FIFO or a device would never end the job; a file of that size is no label.
  if (const QString problem = document_file_problem(path); !problem.isEmpty()) {
    result.error = QStringLiteral("Cannot print %1: %2").arg(path, problem);
    return result;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    return result;
  }
  Http http = connect_to(impl_->server, &result.error);
  if (!http) return result;
  // The scheduler types the file itself and its own filters print it.
  return send_document(http.get(), queue, title, CUPS_FORMAT_AUTO, job_uuid, [&](const auto& write, QString* error) {
    QByteArray chunk;
    while (!(chunk = file.read(CHUNK_BYTES)).isEmpty()) {
      if (!write(chunk.constData(), size_t(chunk.size()))) return true;  // the sending side reports it
    }
    if (file.error() != QFileDevice::NoError) {
      *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
      return false;
    }
    return true;
  });
}

JobLookup CupsPrinterPort::find_job(const QString& queue, const QString& job_uuid) {
  Http http = connect_to(impl_->server, nullptr);
  if (!http) return JobLookup::Unknown;
  const QByteArray wanted = job_uuid.toUtf8();
  // The scheduler lists at most a page of jobs per request (500 by default), oldest first, and the job
  // asked for is among the newest: the list is read page by page from the job after the last one seen.
  int first_job_id = 1;
  for (;;) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue_uri(queue).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "first-job-id", first_job_id);
    static const char* const wanted_attributes[] = {"job-id", "job-uuid"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted_attributes);
    Ipp response(cupsDoRequest(http.get(), request, "/"));
    if (!response) return JobLookup::Unknown;
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return JobLookup::NotFound;  // no such queue: no such job
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) return JobLookup::Unknown;
    int last_id = 0;
    for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a; a = ippNextAttribute(response.get())) {
      const char* name = ippGetName(a);
      if (!name) continue;
      if (std::strcmp(name, "job-id") == 0) last_id = std::max(last_id, ippGetInteger(a, 0));
      else if (std::strcmp(name, "job-uuid") == 0 && wanted == ippGetString(a, 0, nullptr)) return JobLookup::Found;
    }
    if (last_id < first_job_id) return JobLookup::NotFound;  // a page with no newer job: the list is read
    first_job_id = last_id + 1;
  }
}

}  // namespace tavorin

#pragma GCC diagnostic pop
