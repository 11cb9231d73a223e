/*
 * Makes list-sized pictures of stored files in the background and keeps them. thumbnail() builds a
 * key from the path, the file size and the modification time. A hit returns at once. A miss queues
 * make() on a one-thread pool, and its result is posted back to the object's own thread into
 * finished(). finished() files the result in the cache or the failed set and emits ready().
 * m_pending and m_failed keep a key from being queued twice or retried, while a changed file gets
 * a new key.
 */
#include "core/archive/Thumbnails.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaObject>
#include <QThreadPool>

ThumbnailCache::ThumbnailCache(const QSize& size, QObject* parent)
    : QObject(parent), m_size(size), m_pool(new QThreadPool(this))
{
    // One thread: the lists stay responsive and the other work of the machine keeps its cores.
    m_pool->setMaxThreadCount(1);
    // An entry's cost is its image's byte size, so about 32 MiB of pictures are kept before the
    // least recently used ones are dropped.
    m_cache.setMaxCost(32 * 1024 * 1024);
}

ThumbnailCache::~ThumbnailCache()
{
    // Tasks not yet started are dropped and the running one is awaited, so no task touches the
    // object after it is gone.
    m_pool->clear();
    m_pool->waitForDone();
}

QString ThumbnailCache::cacheKey(const QString& path) const
{
    const QFileInfo info(path);
    // A missing file gives an empty key. thumbnail() then returns a null image without queueing,
    // and failed() answers false.
    if (!info.exists())
        return {};
    // For example "/d/a.jpg|20480|<milliseconds>": a rewrite that changes the size or the time
    // misses the old entry.
    return path + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|') +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

QImage ThumbnailCache::thumbnail(const QString& path)
{
    const QString key = cacheKey(path);
    if (key.isEmpty())
        return {};
    if (const QImage* image = m_cache.object(key))
        return *image;
    // A failed key is not retried while the file stays unchanged.
    if (m_failed.contains(key) || m_pending.contains(key))
        return {};
    m_pending.insert(key);
    const QSize size = m_size;
    m_pool->start([this, key, path, size] {
        const QImage image = make(path, size);
        // The pool is emptied before this object goes, so it is still here.
        QMetaObject::invokeMethod(
            this, [this, key, path, image] { finished(key, path, image); }, Qt::QueuedConnection);
    });
    return {};
}

bool ThumbnailCache::failed(const QString& path) const
{
    return m_failed.contains(cacheKey(path));
}

void ThumbnailCache::finished(const QString& key, const QString& path, const QImage& image)
{
    m_pending.remove(key);
    if (image.isNull())
        m_failed.insert(key);
    else
        m_cache.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    // ready() is emitted for failures too, so a view waiting on a path can ask failed().
    emit ready(path);
}

void ThumbnailCache::waitForDone()
{
    m_pool->waitForDone();
}

QImage ThumbnailCache::make(const QString& path, const QSize& size, qint64 maxPixels)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return {};
    // For example, 8000×6000 is 48 million pixels, over the default limit of 40 million.
    if (qint64(full.width()) * full.height() > maxPixels) {
        // Formats that decode straight to a smaller size (JPEG) can still be read; others would need the
        // whole picture in memory.
        if (!reader.supportsOption(QImageIOHandler::ScaledSize))
            return {};
    }
    // For example, 4000×3000 into 160×120 gives a target of 160×120. Since 4000 exceeds 320, a
    // scaling reader decodes at 320×240 and the smooth scale finishes the job. expandedTo keeps a
    // 10000×1 strip from scaling to 160×0.
    const QSize target = full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (reader.supportsOption(QImageIOHandler::ScaledSize) && (full.width() > target.width() * 2))
        reader.setScaledSize(full.scaled(target * 2, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    return image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
