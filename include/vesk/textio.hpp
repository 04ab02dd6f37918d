// Everything of the text layer a user calls: channels, named files, integer
// fields and their image builders, real fields, boolean and enumeration
// fields, reading text, literals and names back, and blocks and values in
// their representation.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <vesk/runtime/failure.hpp>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/enumeration_fields.hpp>
#include <vesk/textio/files.hpp>
#include <vesk/textio/integer_fields.hpp>
#include <vesk/textio/integer_images.hpp>
#include <vesk/textio/integer_input.hpp>
#include <vesk/textio/real_fields.hpp>
#include <vesk/textio/real_input.hpp>
#include <vesk/textio/text_input.hpp>
#include <vesk/textio/text_streams.hpp>
#include <vesk/textio/types.hpp>
#include <vesk/version.hpp>
