// A hash table of keys (a file's identity, or a stream), each with the list of
// the channels on it. Open addressing with linear probing: a removal moves the
// entries after it back, so that no entry is ever marked deleted.
#include "textio/channel/open_files.hpp"

#include <cstdint>
#include <cstring>
#include <vesk/runtime/heap.hpp>

namespace vesk::textio::detail {

namespace {

enum : std::uint8_t { No_Key = 0, File_Key = 1, Stream_Key = 2 };

struct Entry {
  std::uint64_t Volume;
  std::uint64_t Index;
  Text_AFCB* First;  // null: the slot is free
};

struct Key {
  std::uint64_t Volume;
  std::uint64_t Index;
  std::uint8_t Kind;
};

// A few dozen channels fit here without any request to the heap; the table
// grows from the heap beyond, and comes back here when they are closed.
constexpr std::size_t Fixed_Slots = 64;
constinit Entry Fixed_Table[Fixed_Slots] = {};
constinit Entry* Table = Fixed_Table;
constinit std::size_t Slots = Fixed_Slots;  // a power of two
constinit std::size_t Keys = 0;

// At most half full, so that a probe is short.
bool Has_Room(std::size_t Count, std::size_t In) noexcept {
  return Count * 2 <= In;
}

std::size_t Home_Of(const Key& K, std::size_t In) noexcept {
  std::uint64_t h = K.Volume * 0x9E3779B97F4A7C15u ^ K.Index ^ K.Kind;
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93u;
  h ^= h >> 32;
  return static_cast<std::size_t>(h) & (In - 1);
}

Key Key_Of(const Text_AFCB& File) noexcept {
  if (File.Key_Kind == File_Key) return {File.Identity.Volume, File.Identity.Index, File_Key};
  return {0, reinterpret_cast<std::uintptr_t>(File.Stream), Stream_Key};
}

bool Holds(const Entry& E, const Key& K) noexcept {
  return E.First != nullptr && E.Index == K.Index && E.Volume == K.Volume &&
         E.First->Key_Kind == K.Kind;
}

// The slot of the key, or the free slot where it would go.
std::size_t Slot_Of(const Key& K) noexcept {
  std::size_t i = Home_Of(K, Slots);
  while (Table[i].First != nullptr && !Holds(Table[i], K)) i = (i + 1) & (Slots - 1);
  return i;
}

void Move_To(Entry* To, std::size_t In) noexcept {
  for (std::size_t i = 0; i < Slots; ++i) {
    const Entry& e = Table[i];
    if (e.First == nullptr) continue;
    std::size_t j = Home_Of(Key_Of(*e.First), In);
    while (To[j].First != nullptr) j = (j + 1) & (In - 1);
    To[j] = e;
  }
  if (Table != Fixed_Table) Free(Table);
  Table = To;
  Slots = In;
}

Text_AFCB* Find(const Key& K) noexcept {
  const Entry& e = Table[Slot_Of(K)];
  return e.First;
}

}  // namespace

void Reserve_Channel() {
  if (Has_Room(Keys + 1, Slots)) return;
  std::size_t in = Slots * 2;
  auto* bigger = static_cast<Entry*>(Alloc(static_cast<std::uint32_t>(in * sizeof(Entry))));
  std::memset(static_cast<void*>(bigger), 0, in * sizeof(Entry));
  Move_To(bigger, in);
}

void Add_Channel(Text_AFCB& File) noexcept {
  if (File.Identity.Known) {
    File.Key_Kind = File_Key;
  } else if (File.Stream != nullptr) {
    File.Key_Kind = Stream_Key;
  } else {
    return;
  }
  Entry& e = Table[Slot_Of(Key_Of(File))];
  File.Prev_On_Key = nullptr;
  File.Next_On_Key = e.First;
  if (e.First != nullptr) {
    e.First->Prev_On_Key = &File;
  } else {
    ++Keys;
    const Key k = Key_Of(File);
    e.Volume = k.Volume;
    e.Index = k.Index;
  }
  e.First = &File;
}

void Remove_Channel(Text_AFCB& File) noexcept {
  if (File.Key_Kind == No_Key) return;
  if (File.Next_On_Key != nullptr) File.Next_On_Key->Prev_On_Key = File.Prev_On_Key;
  if (File.Prev_On_Key != nullptr) {
    File.Prev_On_Key->Next_On_Key = File.Next_On_Key;
  } else {
    std::size_t i = Slot_Of(Key_Of(File));
    Table[i].First = File.Next_On_Key;
    if (Table[i].First == nullptr) {
      --Keys;
      // The entries after the freed slot that could sit in it move back.
      for (std::size_t j = (i + 1) & (Slots - 1); Table[j].First != nullptr;
           j = (j + 1) & (Slots - 1)) {
        std::size_t home = Home_Of(Key_Of(*Table[j].First), Slots);
        if (((j - home) & (Slots - 1)) >= ((j - i) & (Slots - 1))) {
          Table[i] = Table[j];
          Table[j].First = nullptr;
          i = j;
        }
      }
    }
  }
  File.Next_On_Key = File.Prev_On_Key = nullptr;
  File.Key_Kind = No_Key;
  // Back to the fixed table once few are left: no request, so no refusal.
  if (Table != Fixed_Table && Has_Room(Keys * 2, Fixed_Slots)) {
    std::memset(static_cast<void*>(Fixed_Table), 0, sizeof Fixed_Table);
    Move_To(Fixed_Table, Fixed_Slots);
  }
}

Text_AFCB* Channels_On_File(const File_Identity& Identity) noexcept {
  if (!Identity.Known || Keys == 0) return nullptr;
  return Find({Identity.Volume, Identity.Index, File_Key});
}

Text_AFCB* Channels_Over_Stream(std::FILE* Stream) noexcept {
  if (Keys == 0) return nullptr;
  return Find({0, reinterpret_cast<std::uintptr_t>(Stream), Stream_Key});
}

std::size_t Channel_Table_Room() noexcept {
  return Slots / 2 - Keys;
}

}  // namespace vesk::textio::detail
