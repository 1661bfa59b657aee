// Named shared memory: creation, opening by a second party, isolation by prefix.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "ShmPrefix.h"
#include "platform/SharedMemory.h"

namespace {

// Checks named blocks through several views of the same name: a creator and an opener, a forked
// child, a read-only view and a moved object. A ShmPrefix at the top of each test keeps plain
// names such as "block" apart from those of other tests. Bytes written through one view are read
// through another, which shows that both map the same memory. Sizes are tried at their edges, the
// last valid byte and one byte too many, since access past a block's end would fault.
TEST(SharedMemory, ASecondPartySeesTheCreatorsBytes) {
    ShmPrefix prefix;
    platform::SharedMemory creator;
    ASSERT_TRUE(creator.create("block", 5795));
    ASSERT_EQ(creator.size(), 5795u);
    for (std::size_t i = 0; i < creator.size(); ++i) ASSERT_EQ(creator.data()[i], 0) << i;  // new: zeros
    creator.data()[0] = 0x11;
    // 5794 is the last index of 5795 bytes; with pages of 4096 bytes it lies in the second one, so
    // the whole length must be mapped.
    creator.data()[5794] = 0x22;

    // Another process opens it by name and writes back.
    pid_t child = fork();
    if (child == 0) {
        platform::SharedMemory reader;
        // Separate exit codes tell a failed open (2) from wrong content (3) in the parent's
        // message.
        if (!reader.open("block", 5795)) _exit(2);
        if (reader.data()[0] != 0x11 || reader.data()[5794] != 0x22) _exit(3);
        reader.data()[1] = 0x33;
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(creator.data()[1], 0x33);

    // Created again (a new run of the creator): the same block, content kept.
    platform::SharedMemory again;
    ASSERT_TRUE(again.create("block", 5795));
    EXPECT_EQ(again.data()[1], 0x33);
}

TEST(SharedMemory, OpeningFailsWithoutAFittingBlock) {
    ShmPrefix prefix;
    platform::SharedMemory m;
    EXPECT_FALSE(m.open("block", 16));  // none yet
    EXPECT_FALSE(m.isOpen());
    platform::SharedMemory small;
    ASSERT_TRUE(small.create("small", 100));
    EXPECT_FALSE(m.open("small", 5795)) << "mapping past the block's end would fault on access";
    // The refusals above leave the object usable: the same one opens once the size fits.
    EXPECT_TRUE(m.open("small", 100));
    EXPECT_FALSE(m.create("a/b", 16));  // not a name of the one-level namespace
    EXPECT_FALSE(m.create("", 16));
    EXPECT_FALSE(m.create("block", 0));
}

TEST(SharedMemory, AReadOnlyViewFollowsTheBlockAndCannotWriteIt) {
    ShmPrefix prefix;
    platform::SharedMemory reader;
    EXPECT_FALSE(reader.openReadOnly("block", 16));  // none yet
    platform::SharedMemory creator;
    ASSERT_TRUE(creator.create("block", 100));
    // One byte more than the block's 100 is refused, although it would still lie within the mapped
    // page.
    EXPECT_FALSE(reader.openReadOnly("block", 101)) << "mapping past the block's end would fault on access";
    ASSERT_TRUE(reader.openReadOnly("block", 100));
    creator.data()[99] = 0x5A;
    EXPECT_EQ(reader.data()[99], 0x5A);
    // A write through the read-only view faults (in a child, which dies of it).
    pid_t child = fork();
    if (child == 0) {
        reader.data()[0] = 1;
        // Reached only if the write did not fault; the child then exits normally and WIFSIGNALED
        // is false.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the write went through";
    EXPECT_EQ(creator.data()[0], 0);
}

TEST(SharedMemory, ThePrefixSeparatesRuns) {
    ShmPrefix first;
    platform::SharedMemory mine;
    ASSERT_TRUE(mine.create("block", 64));
    {
        ShmPrefix second;
        platform::SharedMemory other;
        EXPECT_FALSE(other.open("block", 64)) << "another prefix must not see this block";
    }
    // Set by hand because the inner ShmPrefix has used the same variable; the lookup below must go
    // by the first prefix.
    setenv("KR_SHM_PREFIX", first.prefix().c_str(), 1);
    platform::SharedMemory same;
    EXPECT_TRUE(same.open("block", 64));
}

TEST(SharedMemory, MovingHandsTheViewOver) {
    ShmPrefix prefix;
    platform::SharedMemory a;
    ASSERT_TRUE(a.create("block", 64));
    std::uint8_t* view = a.data();
    platform::SharedMemory b(std::move(a));
    EXPECT_FALSE(a.isOpen());
    // The mapping itself moves, not a copy, so pointers taken before the move stay valid.
    EXPECT_EQ(b.data(), view);
    b.close();
    EXPECT_FALSE(b.isOpen());
    EXPECT_EQ(b.size(), 0u);
}

}  // namespace
