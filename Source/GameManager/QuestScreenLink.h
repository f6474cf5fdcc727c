#pragma once

// Puts the quest line behind the quests panel: installs the panel's
// QuestLine (SubScreenQuests::SetQuestLine) over the quest manager, its
// terms and quests, the profile's quest record, the flow, the balances and
// the minigames. The game's boot installs it with the other screens'
// sources; Remove takes it away again. Main thread only.

namespace QuestScreenLink {

void Install();
void Remove();

} // namespace QuestScreenLink
