#include <cstring>
#include <string_view>
#include <vesk/runtime/failure.hpp>
#include <vesk/textio/real_fields.hpp>

#include "textio/real/real_image.hpp"

#if defined(VESK_SOFT_EXTENDED)
#include "textio/real/software_extended.hpp"
#else
#include "textio/real/hardware_extended.hpp"
#endif

namespace vesk::textio {

namespace {

#if defined(VESK_SOFT_EXTENDED)
using Arithmetic = detail::Software_Extended;
#else
using Arithmetic = detail::Hardware_Extended;
#endif

namespace Float_Aux {

void Put(File_Type File, float V, int Fore, int Aft, int Exp) {
  char image[detail::Image_Buffer_Length];
  const int P = detail::Build_Real_Image<Arithmetic>(V, image, 0, Fore, Aft, Exp);
  Put_Item(File, std::string_view(image, static_cast<std::size_t>(P)));
}

void Puts(std::span<char> To, float V, int Aft, int Exp) {
  char image[detail::Image_Buffer_Length];
  const std::size_t P =
      static_cast<std::size_t>(detail::Build_Real_Image<Arithmetic>(V, image, 0, 1, Aft, Exp));
  if (P > To.size()) Raise_At(Failure_Kind::LAYOUT_ERROR);
  std::memset(To.data(), ' ', To.size() - P);
  std::memcpy(To.data() + (To.size() - P), image, P);
}

}  // namespace Float_Aux

}  // namespace

void Put(File_Type File, float Item, Field Fore, Field Aft, Field Exp) {
  Float_Aux::Put(File, Item, Fore, Aft, Exp);
}

void Put(float Item, Field Fore, Field Aft, Field Exp) {
  Float_Aux::Put(Current_Output(), Item, Fore, Aft, Exp);
}

void Put(std::span<char> To, float Item, Field Aft, Field Exp) {
  Float_Aux::Puts(To, Item, Aft, Exp);
}

int Set_Image_Real(float V, char* S, int P, Field Fore, Field Aft, Field Exp) {
  return detail::Build_Real_Image<Arithmetic>(V, S, P, Fore, Aft, Exp);
}

}  // namespace vesk::textio
