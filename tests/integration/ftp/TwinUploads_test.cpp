// Two uploads to one remote name under temporary names, against each real
// server taking what a client sends at a limited rate: A is paused halfway,
// B is sent whole meanwhile, then A is resumed. Each travels under a name of
// its own, so B never writes into A's file nor takes it away, A goes on
// where it stood, and what stands under the name at the end is the file of
// the upload that completed last, whole. Threaded: also run under the
// thread sanitizer; the test waits for what the engine announces and the
// server's disk holds, never for a time.

#include "FtpUploadsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ftpuploads;

namespace {

class TwinUploads : public ThrottledUploads {
protected:
    // The files beside twin.bin that uploads to it travel under.
    std::vector<std::string> travelling()
    {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(remote(""), error))
            if (entry.path().filename().string().rfind(".#tw#twin.bin", 0) == 0)
                found.push_back(entry.path().string());
        return found;
    }
};

} // namespace

TEST_P(TwinUploads, EachTravelsUnderItsOwnNameAndTheLastOneCompletedStandsWhole)
{
    ASSERT_TRUE(peer->server().addFile("dir/twin.bin", "the user's file\n"));
    const std::string first = local("first.bin", pattern(3 * 1024 * 1024, 21));
    const std::string second = local("second.bin", pattern(64 * 1024, 22));

    ftpWorkerMsg* a = upload(first, "twin.bin", FtpOptTempName);
    engine->AddJob(a, true, false);
    const size_t numberA = a->jobNumber;
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::string> found = travelling();
        return found.size() == 1 && ftpuploads::sizeOf(found.front()) >= 256 * 1024;
    })) << dump();
    ASSERT_TRUE(engine->PauseJob(numberA));
    ASSERT_TRUE(watch->waitState(numberA, StatePaused));
    const std::string travellingA = travelling().front();

    // B, to the same name, goes whole while A waits.
    const JobWatch::Outcome outcomeB = run(upload(second, "twin.bin", FtpOptTempName));
    ASSERT_EQ(StateCompleted, outcomeB.state) << outcomeB.text << dump();
    EXPECT_EQ(digestOf(second), digestOf(remote("twin.bin")));
    ASSERT_TRUE(exists(travellingA)) << "B took A's file away\n" << dump();
    const std::string heldA = qvtest::readFile(travellingA);
    EXPECT_TRUE(pattern(3 * 1024 * 1024, 21).compare(0, heldA.size(), heldA) == 0)
        << "B's bytes in A's file";

    ASSERT_TRUE(engine->ResumeJob(numberA));
    JobWatch::Outcome outcomeA;
    ASSERT_TRUE(watch->waitFinal(numberA, &outcomeA));
    EXPECT_TRUE(waitQuiet());
    ASSERT_EQ(StateCompleted, outcomeA.state) << outcomeA.text << dump();
    EXPECT_EQ(digestOf(first), digestOf(remote("twin.bin"))) << "A completed last, whole";
    EXPECT_TRUE(travelling().empty()) << dump();
    expectNoPassword({outcomeA.text, outcomeB.text});
}

INSTANTIATE_TEST_SUITE_P(Servers, TwinUploads,
                         testing::Values(Server::FtpPassive, Server::Proftpd, Server::Sftp),
                         rowName);
