/*
 * Moves a source-animation attribute between its stored and run-time forms and attaches the
 * objects it plays from. Locating swaps the clip format's identifier for a table index and
 * dislocating swaps it back, so the manager's format table must be filled first and keep its order
 * in between. Both leave the three pointers null, so the setters have to run after locate.
 */
#include "KR/AttribDataSourceAnim.h"

#include "KR/AnimSource.h"
#include "KR/Manager.h"
#include "KR/RigToAnimMap.h"
#include "QMP/Log.h"

namespace KR {

uint32_t AttribDataSourceAnim::setAnimSource(AnimSourceBase* source)
{
    m_source = source;
    // Without a clip the earlier header word stays, whereas setTrajectorySource resets its word to
    // 0.
    if (source)
        m_sourceHeaderWord = source->m_headerWord;
    return 1;
}

uint32_t AttribDataSourceAnim::setRigToAnimMap()
{
    m_rigToAnimMap = static_cast<RigToAnimMap*>(Manager::findObjectByID(m_rigToAnimMapID, kAssetTypeRigToAnimMap));
    return 1;
}

void AttribDataSourceAnim::setTrajectorySource(const TrajectorySourceBase* trajectory)
{
    m_trajectory = trajectory;
    m_trajectoryWord = trajectory ? trajectory->m_word8 : 0;
}

bool AttribDataSourceAnim::locate(AttribData* attrib, uint32_t size)
{
    if (size < sizeof(AttribDataSourceAnim))
    {
        QMP::getLog().outputError("Source-animation attribute refused: %u bytes, %u needed.\n", size,
                                  static_cast<uint32_t>(sizeof(AttribDataSourceAnim)));
        return false;
    }
    AttribData::locate(attrib, size);
    auto* self = static_cast<AttribDataSourceAnim*>(attrib);
    uint8_t index;
    if (Manager::findAnimFormatIndex(self->m_animFormat, &index))
        self->m_animFormat = index;
    self->m_source = nullptr;
    self->m_rigToAnimMap = nullptr;
    self->m_trajectory = nullptr;
    return true;
}

void AttribDataSourceAnim::dislocate(AttribData* attrib)
{
    AttribData::dislocate(attrib);
    auto* self = static_cast<AttribDataSourceAnim*>(attrib);
    // A value outside the table cannot be an index; it is an identifier that locate kept, so it
    // stays.
    if (self->m_animFormat < Manager::getNumAnimFormats())
        self->m_animFormat = Manager::getAnimFormat(self->m_animFormat)->formatID;
    self->m_source = nullptr;
    self->m_rigToAnimMap = nullptr;
    self->m_trajectory = nullptr;
}

} // namespace KR
