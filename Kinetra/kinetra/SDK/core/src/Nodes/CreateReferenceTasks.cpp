/*
 * Makes a node's output stand for its input by passing on the attribute handle instead of the
 * data. The sixteen tasks share one routine, because nothing in it depends on the attribute's type
 * except the relocate function, which it looks up at run time. The result goes both into the
 * task's output parameter and into the network, so tasks bound to the parameter and later lookups
 * by address see the same attribute.
 */
#include "Nodes/CreateReferenceTasks.h"

#include "KR/Manager.h"
#include "KR/Task.h"
#include "QMP/Assert.h"
#include "QMP/Memory.h"
#include "QMP/MemoryAllocator.h"

namespace KR {

namespace {

// Every attribute type is forwarded the same way: the handle carries the
// attribute's memory format, and a copy is re-pointed by its type's relocate.
void createReference(Dispatcher::TaskParameters* parameters)
{
    QMP_ASSERT(parameters->m_numParameters >= 2, "a create-reference task needs an input and an output");
    TaskParameter& input = parameters->m_parameters[0];
    TaskParameter& output = parameters->m_parameters[1];
    AttribDataHandle handle = input.m_attribDataHandle;
    AttribData* attrib = handle.m_attribData;
    if (!attrib)
        return; // an absent input forwards nothing
    Dispatcher* dispatcher = parameters->m_dispatcher;
    // Both conditions are needed for a copy. An output with lifespan 0 can share the temporary
    // block, and an input held by another allocator is shared whatever the lifespan is.
    if (attrib->m_allocator == dispatcher->getTempMemoryAllocator() && output.m_lifespan != 0)
    {
        QMP::MemoryAllocator* persistent = dispatcher->getPersistentMemoryAllocator();
        void* copy = persistent->allocate(handle.m_format.size, handle.m_format.alignment);
        QMP_ASSERT(copy, "out of memory for a copy of %u bytes", handle.m_format.size);
        QMP::Memory::memcpy(copy, attrib, handle.m_format.size);
        AttribData* copied = static_cast<AttribData*>(copy);
        // The byte copy also duplicated any pointers into the attribute's own block, and these
        // still lead to the temporary source. They must be re-pointed before the copy is
        // published; a type without a relocate function is used as copied.
        if (AttribRelocateFn relocate = Manager::getAttribDataTypeRelocateFn(copied->m_typeID))
            relocate(copied);
        // These two fields were copied from the source as well. The copy has to name the allocator
        // that really owns its block, and its reference count starts again from 0.
        copied->m_allocator = persistent;
        copied->m_refCount = 0;
        handle.m_attribData = copied;
    }
    output.m_attribDataHandle = handle;
    dispatcher->addOutputAttribToNetwork(output.m_attribAddress, handle, output.m_lifespan);
}

} // namespace

void TaskCreateReferenceToInputAttribTypeUpdatePlaybackPos(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeUpdateSyncEventPlaybackPos(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypePlaybackPos(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeBool(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeTransformBuffer(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeTrajectoryDeltaTransform(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeTransform(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeSyncEventTrack(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeSampledEvents(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeUInt(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeFloat(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeVector3(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeVector4(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeFloatArray(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeUIntArray(Dispatcher::TaskParameters* p) { createReference(p); }
void TaskCreateReferenceToInputAttribTypeBoolArray(Dispatcher::TaskParameters* p) { createReference(p); }

} // namespace KR
