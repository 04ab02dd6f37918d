#include "app/lifecycle.hpp"

#include <cstdint>
#include <vesk/runtime/failure.hpp>
#include <vesk/runtime/heap.hpp>
#include <vesk/textio/channel.hpp>

#include "app/failure_report.hpp"
#include "app/faults/fault_handlers.hpp"
#include "app/floating_point.hpp"
#include "app/shutdown.hpp"
#include "app/terminate_handler.hpp"

namespace vesk::app {
namespace {

struct Command_Line {
  int Argument_Count = 0;
  char** Argument_Vector = nullptr;
  char** Environment = nullptr;
};
// Kept for the whole run; the program reads no arguments.
Command_Line Kept_Command_Line;

// Scratch memory for temporary values: 10240 bytes behind a 16-byte header.
constexpr std::uint32_t Working_Area_Size = 10240 + 16;
void* Working_Area = nullptr;

class File_Layer_Cleanup final : public Shutdown_Action {
 public:
  void Finalize() override { textio::Finalize(); }
};
File_Layer_Cleanup File_Cleanup;

}  // namespace

int Run(int argc, char** argv, char** envp, void (*body)()) {
  Kept_Command_Line = {argc, argv, envp};
  Reset_Floating_Point();
  Install_Fault_Handlers();
  Install_Terminate_Handler();
  try {
    // The program's first heap request, which reads VESK_MEMORY_LIMIT.
    Working_Area = Alloc(Working_Area_Size);
    Register_Shutdown_Action(File_Cleanup);
    textio::Create_Standard_Channels();
    body();
    Shutdown();
  } catch (const Failure& failure) {
    Unhandled_Exception_Terminate(failure);
  }
  Restore_Terminate_Handler();
  Restore_Fault_Handlers();
  return 0;
}

}  // namespace vesk::app
