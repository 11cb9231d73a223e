#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

class QThreadPool;

// Small pictures of stored picture files for the lists. Asking never waits: a picture not made yet is queued
// for a background thread and ready() tells when it is there. Made pictures are kept (bounded in memory)
// under the file's path, size and time, so a replaced file gets a new one.
class ThumbnailCache : public QObject
{
    Q_OBJECT
public:
    explicit ThumbnailCache(const QSize& size, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // The picture of path when it is made; otherwise a null image, and path is queued (once). A file that
    // cannot be read as a picture gives a null image for good (failed() tells).
    QImage thumbnail(const QString& path);
    bool failed(const QString& path) const;
    QSize size() const { return m_size; }
    // Waits for the queued pictures (tests, shutting down).
    void waitForDone();

    // Reads one picture file scaled to fit size, within a bounded amount of memory: a picture whose decoded
    // size would pass maxPixels is refused rather than read. Null when unreadable.
    static QImage make(const QString& path, const QSize& size, qint64 maxPixels = 40'000'000);

signals:
    void ready(const QString& path);

private:
    QString cacheKey(const QString& path) const;
    void finished(const QString& key, const QString& path, const QImage& image);

    QSize m_size;
    QThreadPool* m_pool;
    QCache<QString, QImage> m_cache;
    QSet<QString> m_pending;
    QSet<QString> m_failed;
};
