// The three standard channels, built once at start-up.
#include "textio/channel/file_layer.hpp"

namespace vesk::textio {

using namespace detail;

namespace {

void Fill_Standard(File_Type File, std::FILE* Stream, const char* Name, File_Mode Mode) {
  Text_AFCB& f = *File.Record();
  f.Stream = Stream;
  f.Name = Name;
  f.Form = "";
  f.Mode = Mode;
  f.Is_Regular_File = Is_Regular_Stream(Stream);
  f.Is_Temporary = false;
  f.Is_Standard_Channel = true;
  f.Is_Text_Mode = true;
  f.Access_Kind = 'T';
  f.Self_Handle = File;
}

}  // namespace

void Create_Standard_Channels() {
  for (File_Type f : {Standard_In, Standard_Out, Standard_Err}) *f.Record() = Text_AFCB{};
  Current_In = Standard_In;
  Current_Out = Standard_Out;
  Current_Err = Standard_Err;

  Fill_Standard(Standard_Err, stderr, "*stderr", File_Mode::OUT_FILE);
  Fill_Standard(Standard_In, stdin, "*stdin", File_Mode::IN_FILE);
  Fill_Standard(Standard_Out, stdout, "*stdout", File_Mode::OUT_FILE);

  // Chained in this order, the chain reads standard error first.
  Chain_File(*Standard_In.Record());
  Chain_File(*Standard_Out.Record());
  Chain_File(*Standard_Err.Record());

  Make_Unbuffered(*Standard_Out.Record());
  Make_Unbuffered(*Standard_Err.Record());
}

}  // namespace vesk::textio
