// The current selections and the standard channels' handles. Each of these
// settles the set-up first, so a program that starts by asking for them finds
// them set up.
#include "textio/channel/file_layer.hpp"

namespace vesk::textio {

using namespace detail;

// The check runs before the store, so if it throws, the earlier selection stays. The release order
// lets a thread that loads the new handle with acquire see what was written to its record before.
void Set_Output(File_Type File) {
  Check_Write_Status(File);
  Current_Out.store(File, std::memory_order_release);
}

void Set_Error(File_Type File) {
  Check_Write_Status(File);
  Current_Err.store(File, std::memory_order_release);
}

File_Type Current_Output() noexcept {
  return Selected(Current_Out);
}
File_Type Current_Error() noexcept {
  return Selected(Current_Err);
}
File_Type Current_Input() noexcept {
  return Selected(Current_In);
}

// Points at the handle inside the selected record, not at Current_Out: a later Set_Output does not
// redirect it, and it lasts no longer than that record. Null when the selection is empty.
const File_Type* Current_Output_Access() noexcept {
  File_Type selected = Selected(Current_Out);
  return selected ? &selected.Record()->Self_Handle : nullptr;
}
const File_Type* Current_Error_Access() noexcept {
  File_Type selected = Selected(Current_Err);
  return selected ? &selected.Record()->Self_Handle : nullptr;
}
const File_Type* Current_Input_Access() noexcept {
  File_Type selected = Selected(Current_In);
  return selected ? &selected.Record()->Self_Handle : nullptr;
}

// Settled need not mean filled in: Open_Stream_Channel, when it comes first, settles the set-up
// and leaves the standard records to Create_Standard_Channels.
File_Type Standard_Output() noexcept {
  Settle_Set_Up();
  return Standard_Out;
}
File_Type Standard_Error() noexcept {
  Settle_Set_Up();
  return Standard_Err;
}
File_Type Standard_Input() noexcept {
  Settle_Set_Up();
  return Standard_In;
}
// The address of the handle variable itself, so never null, unlike Current_Output_Access.
const File_Type* Standard_Output_Access() noexcept {
  Settle_Set_Up();
  return &Standard_Out;
}
const File_Type* Standard_Error_Access() noexcept {
  Settle_Set_Up();
  return &Standard_Err;
}
const File_Type* Standard_Input_Access() noexcept {
  Settle_Set_Up();
  return &Standard_In;
}

}  // namespace vesk::textio
