/*
 * Builds a fixed six-module tree whose callbacks append a line of text to one shared NetworkLog,
 * so a test can compare the exact order in which a network was driven. The root's constructor
 * links the children, numbers the modules and hands the module table to the base class; create()
 * then passes owners down the tree. Storing and restoring log the module first and then descend
 * through the base class helpers, which is where an injected failure cuts a branch short. The log
 * is held by reference or pointer throughout and must outlive the modules.
 */
#pragma once

// A small behaviour network of fake modules for tests:
//   0 Root ("MyNetwork")
//   ├─ 1 Arm[0] ("Arm")   ├─ 3 Hand ("Hand")
//   │                     └─ 4 Hand ("Hand")
//   └─ 2 Arm[1] ("Arm")   └─ 5 Hand ("Hand")
// Every module counts its clears and entries and records the order of
// entries; store and restore can be made to fail at a chosen module.

#include "SR/Module.h"

#include <string>
#include <vector>

namespace somatratest {

struct NetworkLog
{
    std::vector<std::string> events;
    int failStoreAt = -1;   // network index whose saveState fails
    // The same for loadState. The default -1 matches none of the indices 0 to 5 that the root
    // hands out, so nothing fails unless a test asks for it.
    int failRestoreAt = -1;
};

class FakeModule : public SR::Module
{
public:
    // Keeps the name pointer without copying the text, so pass a string literal or something that
    // lives as long.
    FakeModule(const char* className, NetworkLog& log) : m_className(className), m_log(log) {}

    void clearBlocks() override
    {
        ++clears;
        m_log.events.push_back("clear " + std::to_string(getNetworkIndex()));
    }
    // Children get index -1, whereas the root creates its two arms with 0 and 1. Children must be
    // added before this runs, or they are not created and get no owner.
    void create(SR::Module* owner, int32_t index) override
    {
        Module::create(owner, index);
        m_owner = owner;
        for (size_t i = 0; i < m_children.size(); ++i)
            m_children[i]->create(this, -1);
    }
    void setStartValues() override
    {
        ++entries;
        m_log.events.push_back("entry " + std::to_string(getNetworkIndex()));
    }
    int32_t getNumChildren() const override { return int32_t(m_children.size()); }
    SR::Module* getChild(int32_t i) const override { return m_children[size_t(i)]; }
    const char* getChildLabel(int32_t) const override { return nullptr; }
    // The event is logged before the failure check, so the failing module still appears in the log
    // but its children do not: with failStoreAt = 1 there is "store 1" and no visit to hands 3 and
    // 4.
    bool saveState(KR::PhysicsSerialisationBuffer& buffer) override
    {
        m_log.events.push_back("store " + std::to_string(getNetworkIndex()));
        if (m_log.failStoreAt == getNetworkIndex())
            return false;
        return saveChildrenState(buffer);
    }
    bool loadState(KR::PhysicsSerialisationBuffer& buffer) override
    {
        m_log.events.push_back("restore " + std::to_string(getNetworkIndex()));
        if (m_log.failRestoreAt == getNetworkIndex())
            return false;
        return loadChildrenState(buffer);
    }
    SR::Module* getOwner() const override { return m_owner; }
    const char* getClassName() const override { return m_className; }

    // Stores a plain pointer and takes no ownership; in this network the hands are members of the
    // root.
    void addChild(SR::Module* child) { m_children.push_back(child); }

    int clears = 0;
    int entries = 0;

private:
    const char* m_className;
    NetworkLog& m_log;
    SR::Module* m_owner = nullptr;
    std::vector<SR::Module*> m_children;
};

class FakeRootModule : public SR::RootModule
{
public:
    // Logs the clearing of each data region among the module events, so that their relative order
    // can be tested.
    struct Allocator : DataAllocator
    {
        void clear(uint32_t kind) override { log->events.push_back("region " + std::to_string(kind)); }
        NetworkLog* log = nullptr;
    };

    explicit FakeRootModule(NetworkLog& log)
        : m_log(log), arm0("Arm", log), arm1("Arm", log), hand0("Hand", log), hand1("Hand", log), hand2("Hand", log)
    {
        m_allocator.log = &log;
        arm0.addChild(&hand0);
        arm0.addChild(&hand1);
        arm1.addChild(&hand2);
        m_children = {&arm0, &arm1};
        // The position in this table becomes the network index: root 0, arms 1 and 2, hands 3 to
        // 5. It holds addresses of this object's own members, so a copied root would point into
        // the original.
        m_modules = {this, &arm0, &arm1, &hand0, &hand1, &hand2};
        for (size_t i = 0; i < m_modules.size(); ++i)
            m_modules[i]->setNetworkIndex(int32_t(i));
        // Sized before its data pointer is handed over; growing either vector later could move its
        // storage.
        m_enables.resize(m_modules.size());
        setModuleTable(m_modules.data(), m_enables.data(), uint32_t(m_modules.size()));
    }

    void clearBlocks() override
    {
        ++clears;
        m_log.events.push_back("clear 0");
    }
    void create(SR::Module* owner, int32_t index) override
    {
        Module::create(owner, index);
        arm0.create(this, 0);
        arm1.create(this, 1);
    }
    void setStartValues() override
    {
        ++entries;
        m_log.events.push_back("entry 0");
    }
    int32_t getNumChildren() const override { return 2; }
    SR::Module* getChild(int32_t i) const override { return m_children[size_t(i)]; }
    const char* getChildLabel(int32_t i) const override { return i == 0 ? "arms[0]" : "arms[1]"; }
    // Goes straight to the children without an event or a failure check, so failStoreAt = 0 has no
    // effect.
    bool saveState(KR::PhysicsSerialisationBuffer& buffer) override { return saveChildrenState(buffer); }
    bool loadState(KR::PhysicsSerialisationBuffer& buffer) override { return loadChildrenState(buffer); }
    const char* getClassName() const override { return "MyNetwork"; }

    void runUpdateStep(float) override { m_log.events.push_back("update"); }
    void runFeedbackStep(float) override { m_log.events.push_back("feedback"); }
    void bindLimbs() override { m_log.events.push_back("character set"); }
    DataAllocator* getDataAllocator() override { return &m_allocator; }
    // The passes leave no event, unlike the steps above.
    void runUpdatePass(float) override {}
    void runFeedbackPass(float) override {}

    int clears = 0;
    int entries = 0;
    // Valid for 1 to 5 only: slot 0 is the root, which is not a FakeModule, so the cast would be
    // wrong there.
    FakeModule* module(int i) { return static_cast<FakeModule*>(m_modules[size_t(i)]); }

    NetworkLog& m_log;
    FakeModule arm0, arm1, hand0, hand1, hand2;

private:
    Allocator m_allocator;
    std::vector<SR::Module*> m_children;
    std::vector<SR::Module*> m_modules;
    std::vector<EnableRecord> m_enables;
};

} // namespace somatratest
