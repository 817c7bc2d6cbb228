#pragma once

namespace tavorin {

// Routes the store's fatal "Database Error" and the "Config Save Error" to modal message boxes.
void install_message_box_reporters();

}  // namespace tavorin
