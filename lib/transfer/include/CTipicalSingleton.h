#pragma once
// The transfer library's one-instance holder: GetInstance creates the
// instance with its default constructor on the first call and hands out the
// same one ever after; it is never destroyed. The creation is guarded, so the
// first calls may come from several worker threads at once; what the
// instance itself guards is its own business.

#include <mutex>

template <class T>
class CTipicalSingleton {
public:
    static T* GetInstance()
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!m_pThis)
            m_pThis = new T;
        return m_pThis;
    }

private:
    static inline T* m_pThis = nullptr;
    static inline std::mutex s_lock;
};
