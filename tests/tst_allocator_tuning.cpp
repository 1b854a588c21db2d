// The C library's settings for the monitor's large buffers, read back from
// the library itself: a setting that never reaches it changes nothing a test
// of the window could see, only the program's speed.
#include "app/allocator_tuning.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

class AllocatorTuningTest : public QObject {
    Q_OBJECT

private slots:
    void largeBlocksStayOnTheHeapAndFreedHeapStaysMapped() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizers bring an allocator of their own");
#elif !defined(__GLIBC__)
        QSKIP("the tuning is for the GNU C library");
#else
        // The size of the monitor's text buffer at its limit, as a sized block.
        constexpr size_t BLOCK_BYTES = 24 * 1024 * 1024;
        kivo::keep_large_buffers_resident();
        const struct mallinfo2 before = mallinfo2();
        void* block = std::malloc(BLOCK_BYTES);
        QVERIFY(block);
        std::memset(block, 1, BLOCK_BYTES);
        // By default a block this large gets a mapping of its own, given back at free.
        QCOMPARE(mallinfo2().hblks, before.hblks);
        std::free(block);
        // And the heap keeps it once free, rather than trimming it away.
        QVERIFY2(mallinfo2().keepcost >= BLOCK_BYTES, qPrintable(QString::number(mallinfo2().keepcost)));
#endif
    }
};

QTEST_APPLESS_MAIN(AllocatorTuningTest)
#include "tst_allocator_tuning.moc"
