// The hosting adapter's engine is the client request layer, limited to one
// worker thread.

#include "FtpWorkerBase.h"
#include "QVFtpWorker.h"
#include "ftpWorkerThreadPool.h"

#include <gtest/gtest.h>

TEST(QVFtpWorker, IsTheRequestLayerWithOneWorkerThread)
{
    QVFtpWorker worker;
    FtpWorkerEngine* engine = &worker;
    auto* layer = dynamic_cast<FtpWorkerBase*>(engine);
    ASSERT_NE(nullptr, layer);
    EXPECT_EQ(1u, worker.pool->GetMaxThreads());
    EXPECT_TRUE(layer->EnterLoop(-1));
    EXPECT_TRUE(layer->LeaveLoop());
    EXPECT_FALSE(layer->LeaveLoop()) << "no batch is open any more";
}
