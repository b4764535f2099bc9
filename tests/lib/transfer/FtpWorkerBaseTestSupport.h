#pragma once
// The client request layer with its workers idle (they keep their slots and
// never take a job), so every job it adds stays in the engine as the layer
// made it: the fixture its tests share.

#include "FtpWorkerBase.h"
#include "PostParameters.h"
#include "TestSupport.h"
#include "TransferTestSupport.h"

#include <functional>
#include <memory>
#include <vector>

namespace layertest {

using namespace transfertest;

class TestLayer : public FtpWorkerBase {
public:
    TestLayer(WorkerControl& control, wxEvtHandler* owner)
        : FtpWorkerBase(owner, 1), m_control(control)
    {
    }
    ~TestLayer() override { ReleaseThreads(false); }
    ThreadPoolWorker* CreateWorkerThread(ThreadPoolMsg* slot, ThreadExitCallback onExit,
                                         void* exitData) override
    {
        return new TestWorker(slot, onExit, exitData, m_control);
    }

private:
    WorkerControl& m_control;
};

// A directory entry as the listing parser makes it (name, flags, size, time
// and the link target relative to the entry's folder).
struct Entry {
    wxString name;
    bool isDir = false;
    bool isLink = false;
    wxULongLongNative size = 0;
    wxDateTime modTime = wxDateTime(static_cast<time_t>(0));

    bool GetLink(int& ups, wxString& target) const
    {
        if (!isLink)
            return false;
        ups = 0;
        const int arrow = name.Find("-> ");
        target = arrow == wxNOT_FOUND ? name : name.Mid(static_cast<size_t>(arrow) + 3);
        if (target.StartsWith("/"))
            return false;
        if (target.StartsWith("./"))
            target = target.Mid(2);
        while (target.StartsWith("../")) {
            target = target.AfterFirst('/');
            ++ups;
        }
        return true;
    }
};

struct Box {
    wxString text;
    wxString caption;
    long style;
};

inline void recordBox(const wxString& text, const wxString& caption, long style, void* data)
{
    static_cast<std::vector<Box>*>(data)->push_back({text, caption, style});
}

class RefreshHandler : public wxEvtHandler {
public:
    RefreshHandler()
    {
        Bind(twEVT_REFRESH, [this](wxThreadEvent&) { ++refreshes; });
    }
    int refreshes = 0;
};

class Layer : public TraceFixture {
protected:
    void SetUp() override
    {
        TraceFixture::SetUp();
        control.passive = true;
        layer = std::make_unique<TestLayer>(control, &owner);
    }
    void TearDown() override
    {
        layer.reset();
        TraceFixture::TearDown();
    }
    ftpWorkerMsg* job(size_t number) { return layer->GetMsgByNumber(number); }
    // The jobs the layer added since the numbers stood at from.
    std::vector<ftpWorkerMsg*> jobsFrom(size_t from)
    {
        std::vector<ftpWorkerMsg*> found;
        for (size_t n = from; n < layer->nextJobNumber; ++n)
            if (ftpWorkerMsg* j = job(n))
                found.push_back(j);
        return found;
    }

    WorkerControl control;
    RecordingHandler owner;
    // Outlives the layer: jobs are announced until it goes.
    CallbackLog callbacks;
    std::unique_ptr<TestLayer> layer;
    qvtest::TempDir dir;
};

// Its address marks the user data a job carries.
inline int userDataMark;

inline const wxDateTime kTime(static_cast<time_t>(1577934245));

// Numbers are read from nextJobNumber for the operations that return none.
inline size_t lastNumber(FtpWorkerBase& l)
{
    return l.nextJobNumber - 1;
}

} // namespace layertest
