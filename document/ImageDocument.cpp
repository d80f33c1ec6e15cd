#include "document/ImageDocument.h"

#include "platform/base/Exceptions.h"
#include "platform/base/JobStop.h"
#include "platform/base/SystemLog.h"
#include "platform/base/WorkerPool.h"
#include "platform/imaging/ContentType.h"
#include "platform/imaging/DecodeAhead.h"
#include "platform/imaging/ImageDecoder.h"
#include "platform/imaging/PictureSizeLimit.h"
#include "platform/shell/DefaultApplication.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

namespace {

// The exception kinds that the import catches and logs (the framework's own kinds; its base kind
// and the GraphicsMagick error pass).
bool isImportCaughtKind(const std::exception& e)
{
#define PIKSELORA_KIND(Name) dynamic_cast<const platform::Name*>(&e) != nullptr
    return PIKSELORA_KIND(EndException) || PIKSELORA_KIND(FunctionNotFoundException)
        || PIKSELORA_KIND(HTMLViewerException) || PIKSELORA_KIND(IllegalCastException)
        || PIKSELORA_KIND(InvalidParentException) || PIKSELORA_KIND(IOException)
        || PIKSELORA_KIND(JSONException) || PIKSELORA_KIND(KeychainException)
        || PIKSELORA_KIND(KeyNotFoundException) || PIKSELORA_KIND(MenuHasParentException)
        || PIKSELORA_KIND(NilObjectException) || PIKSELORA_KIND(ObjCException)
        || PIKSELORA_KIND(OLEException) || PIKSELORA_KIND(OutOfBoundsException)
        || PIKSELORA_KIND(OutOfMemoryException) || PIKSELORA_KIND(PlatformNotSupportedException)
        || PIKSELORA_KIND(RegExException) || PIKSELORA_KIND(RegistryAccessErrorException)
        || PIKSELORA_KIND(ShellNotRunningException) || PIKSELORA_KIND(SOAPException)
        || PIKSELORA_KIND(SpotlightException) || PIKSELORA_KIND(StackOverflowException)
        || PIKSELORA_KIND(ThreadAlreadyRunningException) || PIKSELORA_KIND(ThreadEndException)
        || PIKSELORA_KIND(TypeMismatchException) || PIKSELORA_KIND(UnsupportedFormatException)
        || PIKSELORA_KIND(UnsupportedOperationException) || PIKSELORA_KIND(XMLDomException)
        || PIKSELORA_KIND(XMLException) || PIKSELORA_KIND(XMLReaderException);
#undef PIKSELORA_KIND
}

void logImportFailure(const QString& message, int errorNumber)
{
    platform::SystemLog::write(platform::SystemLog::kWarning,
                               QStringLiteral("(Warning) For some reason Pikselora cannot read this file.")
                                   + QLatin1Char('\n') + message + QStringLiteral("( Error No.: ")
                                   + QString::number(errorNumber) + QLatin1Char(')'));
}

// The log text for a file that cannot be decoded, by its content type.
QString unreadableFileText(const QString& contentType)
{
    struct Row {
        const char* type;
        const char* text;
    };
    static const Row rows[] = {
        {"com.adobe.pdf", "(Warning) For some unknown reason Pikselora cannot read this PDF file ("},
        {"public.jpeg", "(Warning) For some unknown reason Pikselora cannot read this JPEG file ("},
        {"com.adobe.encapsulated-postscript", "(Warning) For some unknown reason Pikselora cannot read this PostScript file ("},
        {"com.adobe.photoshop-image", "(Warning) Pikselora cannot read this Photoshop document ("},
        {"public.tiff", "(Warning) For some unknown reason Pikselora cannot read this TIFF file ("},
        {"public.png", "(Warning) For some unknown reason Pikselora cannot read this PNG file ("},
    };
    for (const Row& row : rows) {
        if (contentType.compare(QLatin1String(row.type), Qt::CaseInsensitive) == 0) return QString::fromLatin1(row.text);
    }
    return QStringLiteral("(Warning) For some unknown reason Pikselora cannot read this file (");
}

// The format flags and type identifier of a source by its file name's extension.
void setFormatByExtension(SourceFacts& facts, const QString& extension)
{
    auto is = [&extension](const char* spelling) {
        return extension.compare(QLatin1String(spelling), Qt::CaseInsensitive) == 0;
    };
    if (is("tif") || is("tiff")) {
        facts.tiff = true;
        facts.typeIdentifier = QStringLiteral("public.tiff");
    } else if (is("jpg") || is("jpeg")) {
        facts.jpeg = true;
        facts.typeIdentifier = QStringLiteral("public.jpeg");
    } else if (is("png")) {
        facts.png = true;
        facts.typeIdentifier = QStringLiteral("public.png");
    } else if (is("gif")) {
        facts.typeIdentifier = QStringLiteral("com.compuserve.gif");
    }
}

// The extension of a file's name without the point ("" when there is none).
QString nameExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// A quarter turn of the picture's pixel grid, exact for every pixel format. Clockwise, the
// source pixel (x, y) lands at (h - 1 - y, x); counter-clockwise at (y, w - 1 - x).
QImage quarterTurn(const QImage& source, bool clockwise)
{
    const int w = source.width();
    const int h = source.height();
    QImage out(h, w, source.format());
    if (out.isNull()) return out;
    out.setColorTable(source.colorTable());
    out.setDotsPerMeterX(source.dotsPerMeterY());
    out.setDotsPerMeterY(source.dotsPerMeterX());
    out.setColorSpace(source.colorSpace());
    const int depth = source.depth();
    if (depth % 8 == 0) {
        const int bytes = depth / 8;
        uchar* bits = out.bits();
        const qsizetype stride = out.bytesPerLine();
        for (int y = 0; y < h; ++y) {
            const uchar* line = source.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const int dx = clockwise ? h - 1 - y : y;
                const int dy = clockwise ? x : w - 1 - x;
                std::memcpy(bits + dy * stride + dx * bytes, line + x * bytes, static_cast<size_t>(bytes));
            }
        }
    } else {
        // Formats below a byte a pixel are indexed (bilevel pictures).
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int dx = clockwise ? h - 1 - y : y;
                const int dy = clockwise ? x : w - 1 - x;
                out.setPixel(dx, dy, static_cast<uint>(source.pixelIndex(x, y)));
            }
        }
    }
    return out;
}

// The test seam's hold on whole decodes.
struct WholeDecodeHold {
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
};

WholeDecodeHold& wholeDecodeHold()
{
    static WholeDecodeHold hold;
    return hold;
}

void waitWhileWholeDecodesHeld()
{
    WholeDecodeHold& hold = wholeDecodeHold();
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    std::unique_lock<std::mutex> lock(hold.mutex);
    // A job that is asked to stop (the program ends, or the decode is begun again at normal
    // priority) stops waiting too.
    while (hold.held && !platform::JobStop::requested() && std::chrono::steady_clock::now() < end)
        hold.released.wait_for(lock, std::chrono::milliseconds(20));
}

} // namespace

void ImageDocument::holdWholeDecodes(bool held)
{
    WholeDecodeHold& hold = wholeDecodeHold();
    {
        const std::lock_guard<std::mutex> lock(hold.mutex);
        hold.held = held;
    }
    hold.released.notify_all();
}

// The whole picture decoding in the background, watched from the document's thread. The job holds
// nothing of the document, so a document that drops the decode (a new import, a replaced picture,
// its end) never waits for it: a job no worker has begun is cancelled, a running one's result goes
// nowhere.
struct ImageDocument::WholeDecode {
    platform::WorkerPool::Job<QImage> job;
    std::unique_ptr<QFutureWatcher<QImage>> watcher;

    ~WholeDecode()
    {
        if (watcher) watcher->disconnect();
        job.cancel();
    }

    // The decoded picture (null when the decode failed), waiting for it or running it here.
    QImage take() const
    {
        try {
            return job.result();
        } catch (...) {
            return QImage();
        }
    }
};

ImageDocument::ImageDocument(QObject* parent) : QObject(parent) {}

ImageDocument::~ImageDocument() = default;

const QImage& ImageDocument::wholePicture() const
{
    bool arrived = adoptWholePicture();
    if (wholePictureMissing() && !wholeFile_.isEmpty()) {
        // The whole decode was refused or failed: asked for again, since the pictures that took
        // the memory may have gone. The budget refuses it again at once when they have not.
        QImage whole;
        try {
            whole = platform::ImageDecoder::decodeFullPicture(wholeFile_, wholeOrientation_);
        } catch (...) {
            whole = QImage();
        }
        if (!whole.isNull()) {
            whole.setColorSpace(displayPicture_.colorSpace());
            picture_ = whole;
            displayPicture_ = whole;
            arrived = true;
        }
    }
    if (arrived) {
        // The views learn of it from the event loop, not from inside the caller's work.
        auto* self = const_cast<ImageDocument*>(this);
        QMetaObject::invokeMethod(self, [self] { Q_EMIT self->wholePictureArrived(); }, Qt::QueuedConnection);
    }
    return picture_;
}

const QImage& ImageDocument::wholePictureIfReady() const
{
    static const QImage none;
    return pending_ ? none : picture_;
}

ImageDocument::WholePicture ImageDocument::askForWholePicture()
{
    if (pending_) {
        pending_->job.hurry();
        return WholePicture::Coming;
    }
    if (!wholePictureMissing() || wholeFile_.isEmpty()) return WholePicture::Held;
    // The budget's answer for the whole picture now: one it refuses is not decoded again.
    if (!platform::PictureSizeLimit::reserve(pictureSize_.width(), pictureSize_.height()).isValid())
        return WholePicture::Missing;
    std::promise<int> orientation;
    orientation.set_value(wholeOrientation_);
    pending_ = startWholeDecode(wholeFile_, orientation.get_future().share(), false, true);
    return WholePicture::Coming;
}

bool ImageDocument::adoptWholePicture() const
{
    if (!pending_) return false;
    const std::unique_ptr<WholeDecode> decode = std::move(pending_);
    QImage whole = decode->take();
    // A whole decode that failed (memory) leaves the reduced picture as the picture.
    if (!whole.isNull()) {
        whole.setColorSpace(displayPicture_.colorSpace());
        picture_ = whole;
        displayPicture_ = whole;
    }
    return true;
}

void ImageDocument::dropWholeDecode()
{
    pending_.reset();
}

void ImageDocument::setPicture(const QImage& picture)
{
    // No picture after none is no change.
    if (picture.isNull() && displayPicture_.isNull() && !pending_) {
        picture_ = QImage();
        pictureSize_ = QSize();
        return;
    }
    dropWholeDecode();
    wholeFile_.clear();
    picture_ = picture;
    displayPicture_ = picture;
    pictureSize_ = picture.size();
    Q_EMIT pictureChanged();
}

void ImageDocument::setFacts(const SourceFacts& facts)
{
    facts_ = facts;
}

void ImageDocument::setResolution(double ppi)
{
    // A NaN never equals itself: it is always taken as a change.
    if (ppi == resolution_) return;
    resolution_ = ppi;
    Q_EMIT resolutionChanged();
}

void ImageDocument::setCrop(const PictureCrop& crop)
{
    if (crop == crop_) return;
    crop_ = crop;
    Q_EMIT cropChanged();
}

QRectF ImageDocument::cropArea() const
{
    if (!cropMeasurer_ || !cropMeasure_) return QRectF();
    return cropMeasure_();
}

void ImageDocument::setCropMeasure(QObject* view, std::function<QRectF()> measure)
{
    cropMeasurer_ = view;
    cropMeasure_ = std::move(measure);
}

void ImageDocument::clearPicture()
{
    facts_ = SourceFacts::none();
    setPicture(QImage());
}

std::unique_ptr<ImageDocument::WholeDecode> ImageDocument::startWholeDecode(const QString& file,
                                                                         std::shared_future<int> orientation,
                                                                         bool turnWhenKnown, bool awaited)
{
    auto decode = std::make_unique<WholeDecode>();
    // The first paint needs only the reduced picture: the whole one is background work, until a
    // command comes to wait for it (askForWholePicture). The job only reads the file, so it can be
    // stopped and begun again at normal priority.
    decode->job = platform::WorkerPool::run(
        [file, orientation, turnWhenKnown] {
            waitWhileWholeDecodesHeld();
            try {
                if (turnWhenKnown) {
                    QImage whole = platform::ImageDecoder::decodeFullPicture(file, 1);
                    const int turn = orientation.get();
                    return turn < 0 ? QImage() : platform::ImageDecoder::turnUpright(whole, turn);
                }
                return platform::ImageDecoder::decodeFullPicture(file, orientation.get());
            } catch (...) {
                // The reduced picture stays the picture.
                return QImage();
            }
        },
        awaited ? platform::WorkerPool::Priority::Normal : platform::WorkerPool::Priority::Background);
    decode->watcher = std::make_unique<QFutureWatcher<QImage>>();
    WholeDecode* watched = decode.get();
    connect(decode->watcher.get(), &QFutureWatcher<QImage>::finished, this, [this, watched] {
        if (pending_.get() != watched) return;
        if (adoptWholePicture()) Q_EMIT wholePictureArrived();
    });
    decode->watcher->setFuture(decode->job.future());
    return decode;
}

bool ImageDocument::import(const QString& file)
{
    return import(file, QSize());
}

bool ImageDocument::import(const QString& file, const QSize& displaySize)
{
    if (file.isEmpty()) return false;
    facts_ = SourceFacts::none();
    try {
        // One decode gives the picture (upright), the image source's dictionaries and the colour
        // facts; nothing is read twice. For a display size a large JPEG or TIFF comes out reduced;
        // its whole picture follows from a worker. The file the program was started with may
        // already be decoded (see App::Startup).
        std::optional<platform::DecodedImage> ahead = platform::DecodeAhead::take(file, displaySize);
        // A JPEG that comes out reduced has its whole picture decoded beside the reduced one; the
        // worker learns the orientation to turn it by once the reduced decode has read it (or that
        // the decode was not reduced after all, and drops its picture).
        std::unique_ptr<WholeDecode> early;
        std::promise<int> earlyOrientation;
        if (!ahead && platform::ImageDecoder::decodesReducedJpeg(file, displaySize)) {
            early = startWholeDecode(file, earlyOrientation.get_future().share(), true);
        }
        // A decode that throws tells the worker to drop its picture.
        struct Unanswered {
            std::promise<int>* promise;
            ~Unanswered()
            {
                if (promise) promise->set_value(-1);
            }
        } unanswered{early ? &earlyOrientation : nullptr};
        const platform::DecodedImage decoded = ahead ? std::move(*ahead) : platform::ImageDecoder::decode(file, displaySize);
        if (decoded.reduced) {
            dropWholeDecode();
            if (early) {
                unanswered.promise = nullptr;
                earlyOrientation.set_value(decoded.orientation);
                pending_ = std::move(early);
            } else {
                std::promise<int> orientation;
                orientation.set_value(decoded.orientation);
                pending_ = startWholeDecode(file, orientation.get_future().share(), false);
            }
            wholeFile_ = file;
            wholeOrientation_ = decoded.orientation;
            picture_ = QImage();
            displayPicture_ = decoded.picture;
            pictureSize_ = decoded.fullSize;
            Q_EMIT pictureChanged();
        } else {
            setPicture(decoded.picture);
        }
        if (displayPicture_.isNull()) {
            const QString type = platform::ContentType::uniformTypeOf(file);
            platform::SystemLog::write(platform::SystemLog::kWarning,
                                       unreadableFileText(type) + QFileInfo(file).fileName() + QStringLiteral(")."));
            platform::DefaultApplication::open(file);
            return false;
        }

        facts_.colorSpace = decoded.colorSpace;
        facts_.containerProperties = decoded.containerProperties;
        facts_.imageProperties = decoded.imageProperties;
        facts_.allImageProperties = decoded.allImageProperties;
        facts_.sourcePath = file;
        if (!decoded.hasImage0 || decoded.colorModel.isEmpty())
            throw platform::NilObjectException(QStringLiteral("The image source has no first image."));
        facts_.colorModel = decoded.colorModel;

        setFormatByExtension(facts_, nameExtension(file));

        if (facts_.tiff) {
            // The TIFF facts that the picture does not keep; the reader only reads the header.
            facts_.tiffReader = std::make_shared<platform::TiffPicture>();
            if (facts_.tiffReader->open(file)) {
                facts_.colorProfile = facts_.tiffReader->colorProfile();
                facts_.samplesPerPixel = facts_.tiffReader->samplesPerPixel();
                facts_.bitsPerSample = facts_.tiffReader->bitsPerSample();
                facts_.hasColorMap = facts_.tiffReader->hasColorMap();
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        logImportFailure(QStringLiteral("Out of memory."), 0);
    } catch (const platform::RuntimeException& e) {
        if (!isImportCaughtKind(e)) throw;
        logImportFailure(e.message(), e.errorNumber());
    }
    return false;
}

void ImageDocument::turn(Turn turn)
{
    adoptWholePicture();
    // A whole picture that was refused is asked for again: only the whole picture is turned.
    if (wholePictureMissing()) wholePicture();
    if (picture_.isNull()) return;
    setCrop(PictureCrop());
    QImage turned;
    switch (turn) {
    case Turn::RotateRight: turned = quarterTurn(picture_, true); break;
    case Turn::RotateLeft: turned = quarterTurn(picture_, false); break;
    case Turn::FlipVertical: turned = picture_.mirrored(false, true); break;
    case Turn::FlipHorizontal: turned = picture_.mirrored(true, false); break;
    }
    // The turned picture takes the place of the decoded one in the process's picture budget.
    platform::PictureSizeLimit::Reservation share = platform::PictureSizeLimit::account(turned.width(), turned.height());
    setPicture(platform::PictureSizeLimit::attach(std::move(turned), std::move(share)));
}
