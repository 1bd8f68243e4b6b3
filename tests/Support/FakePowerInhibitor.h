#pragma once

#include "Platform/Desktop/PowerInhibitor.h"

// A keep-awake hold that is granted or refused as the test says, and counts its uses.
class FakePowerInhibitor : public PowerInhibitor {
public:
    bool grants = true;
    int acquired = 0;
    int released = 0;
    bool acquire() override
    {
        release();
        if (!grants)
            return false;
        ++acquired;
        m_held = true;
        return true;
    }
    void release() override
    {
        if (m_held)
            ++released;
        m_held = false;
    }
    bool isHeld() const override { return m_held; }

private:
    bool m_held = false;
};
