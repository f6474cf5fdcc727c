#pragma once

// The game's listener table with one more row last, which writes every
// broadcast but the contacts into the call log as "Broadcast(id,count)".
// Installed after the boot's init (which installs the game's table); the
// boot installing the table again removes it.

namespace broadcastwatch {

void Install();

} // namespace broadcastwatch
