// The open channels found by what they are on, in constant time however many
// are open: a named channel by its file's identity, a channel over the
// program's own stream by that stream. Changed and read under the global lock
// only. Internal to textio.
#pragma once

#include <cstddef>
#include <cstdio>

#include "textio/channel/record.hpp"

namespace vesk::textio::detail {

// Makes room for one more key, so that the Add_Channel that follows under the
// same hold of the global lock cannot fail. STORAGE_ERROR when the heap
// refuses a larger table; nothing has changed then.
void Reserve_Channel();
// Files File under its key: its file's identity when known, else its stream
// (for a channel that is not named). The first Reserve_Channel made room.
void Add_Channel(Text_AFCB& File) noexcept;
// Takes File off, if it was on; nothing is allocated or refused.
void Remove_Channel(Text_AFCB& File) noexcept;

// The channels on that file, or over that stream: the first, the others
// after it by Next_On_Key; null when there is none.
Text_AFCB* Channels_On_File(const File_Identity& Identity) noexcept;
Text_AFCB* Channels_Over_Stream(std::FILE* Stream) noexcept;

// How many keys the table holds before it must grow: for the tests.
std::size_t Channel_Table_Room() noexcept;

}  // namespace vesk::textio::detail
