#include "core/backup/BlockPipeline.h"

#include <libdeflate.h>

struct BlockPipeline::Stream
{
    // libdeflate's zlib format is the stream zlib's deflate writes and inflate reads (header, raw deflate,
    // Adler-32), so archives of either restore with the other; it packs a whole block in one call, faster.
    libdeflate_compressor* compressor = nullptr;
    libdeflate_decompressor* decompressor = nullptr;
    bool ready = false;

    Stream(Work work, int level)
    {
        if (work == Work::Deflate)
            compressor = libdeflate_alloc_compressor(level);
        else
            decompressor = libdeflate_alloc_decompressor();
        ready = compressor || decompressor;
    }
    ~Stream()
    {
        if (compressor)
            libdeflate_free_compressor(compressor);
        if (decompressor)
            libdeflate_free_decompressor(decompressor);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
};

BlockPipeline::BlockPipeline(Work work, int level, int workers) : m_work(work)
{
    const int streams = workers > 0 ? workers : 1;
    // Enough slots that the workers never wait for the reader, few enough to keep the memory small
    // (32 KiB a slot).
    const int slots = workers > 0 ? 4 * Batch * workers : 1;
    for (int i = 0; i < slots; ++i)
        m_slots.push_back(std::make_unique<Slot>());
    for (int i = 0; i < streams; ++i)
        m_streams.push_back(std::make_unique<Stream>(work, level));
    for (int i = 0; i < workers; ++i)
        m_threads.emplace_back([this, i] { workerLoop(i); });
}

BlockPipeline::~BlockPipeline()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_workReady.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

BlockPipeline::Slot* BlockPipeline::next()
{
    Slot* slot = m_slots[size_t((m_head + m_count) % int(m_slots.size()))].get();
    slot->inputLength = 0;
    slot->outputLength = 0;
    slot->done = false;
    return slot;
}

void BlockPipeline::submit(bool pack)
{
    Slot* slot = m_slots[size_t((m_head + m_count) % int(m_slots.size()))].get();
    ++m_count;
    if (!pack) {
        slot->result = Result::Raw;
        slot->done = true;
        return;
    }
    if (m_threads.empty()) {
        process(*slot, *m_streams[0]);
        slot->done = true;
        return;
    }
    bool batchReady = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(slot);
        batchReady = m_queue.size() >= size_t(Batch);
    }
    if (batchReady)
        m_workReady.notify_one();
}

BlockPipeline::Slot* BlockPipeline::front()
{
    Slot* slot = m_slots[size_t(m_head)].get();
    if (!m_threads.empty()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!slot->done) {
            // Whatever is queued is taken now, however short the batch.
            m_callerWaiting = true;
            m_workReady.notify_all();
            m_workDone.wait(lock, [slot] { return slot->done; });
            m_callerWaiting = false;
        }
    }
    return slot;
}

void BlockPipeline::pop()
{
    m_head = (m_head + 1) % int(m_slots.size());
    --m_count;
}

void BlockPipeline::workerLoop(int index)
{
    Stream& stream = *m_streams[size_t(index)];
    Slot* batch[Batch];
    for (;;) {
        int taken = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_workReady.wait(lock, [this] {
                return m_stop || m_queue.size() >= size_t(Batch) || (m_callerWaiting && !m_queue.empty());
            });
            if (m_queue.empty())
                return;
            while (taken < Batch && !m_queue.empty()) {
                batch[taken++] = m_queue.front();
                m_queue.pop_front();
            }
        }
        for (int i = 0; i < taken; ++i)
            process(*batch[i], stream);
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (int i = 0; i < taken; ++i)
                batch[i]->done = true;
            wake = m_callerWaiting;
        }
        if (wake)
            m_workDone.notify_one();
    }
}

void BlockPipeline::process(Slot& slot, Stream& stream)
{
    slot.outputLength = 0;
    slot.result = Result::Failed;
    if (!stream.ready)
        return;
    const auto inputLength = size_t(slot.inputLength);
    if (m_work == Work::Deflate) {
        // Packed into a block-sized buffer; what does not fit (0 back) is stored raw.
        const size_t packed =
            libdeflate_zlib_compress(stream.compressor, slot.input, inputLength, slot.output, BlockSize);
        if (packed > 0) {
            slot.result = Result::Compressed;
            slot.outputLength = int(packed);
        } else {
            slot.result = Result::Raw;
        }
    } else {
        // A block never unpacks to more than BlockSize: a stream that wants more is damaged, and so is one
        // whose Adler-32 does not match.
        size_t unpacked = 0;
        if (libdeflate_zlib_decompress(stream.decompressor, slot.input, inputLength, slot.output, BlockSize,
                                       &unpacked) == LIBDEFLATE_SUCCESS) {
            slot.result = Result::Compressed;
            slot.outputLength = int(unpacked);
        }
    }
}
