// Reading text from a channel open for input (IN_FILE): characters, strings
// and lines, and the line and page structure of what is read.
//
// The byte 10 is a line mark and 12 a page mark; a page mark also ends the
// line it stands on when no line mark came first. A last line without a
// mark is still a line, and the end of the file ends the last page. Col,
// Line and Page (see channel.hpp) count what has been read: Col is the
// column of the next character, Line the line within the page. Set_Col and
// Set_Line skip forward on an input channel.
//
// Reading from a channel open for output, or writing to one open for input,
// is MODE_ERROR; reading past the end of the file is END_ERROR, with nothing
// taken. A failed read of the stream is DEVICE_ERROR once: a failure that
// passes (EAGAIN, EINTR) leaves the channel to read on from where it stood.
// Each operation with a File has a twin without it that reads the current
// input as it is at the moment of the call (standard input unless Set_Input
// chose another channel). Every operation raises STATUS_ERROR when File is
// null, and besides what its comment says, MODE_ERROR and DEVICE_ERROR as
// above.
#include <vesk/cxx20_required.hpp>
#pragma once

#include <cstddef>
#include <span>
#include <vesk/textio/channel.hpp>
#include <vesk/textio/types.hpp>

namespace vesk::textio {

// The current input: a channel open for input. STATUS_ERROR, MODE_ERROR.
VESK_TEXTIO_API void Set_Input(File_Type File);

// The next character, after any line and page marks. END_ERROR at the end
// of the file.
VESK_TEXTIO_API void Get(File_Type File, char& Item);
VESK_TEXTIO_API void Get(char& Item);
// Item.size() characters, each as by Get of a character: marks between them
// are passed, not stored. END_ERROR when the file ends first.
VESK_TEXTIO_API void Get(File_Type File, std::span<char> Item);
VESK_TEXTIO_API void Get(std::span<char> Item);
// The next character as UTF-8, decoded, after any line and page marks: one
// to four bytes. It counts one column on a channel whose encoding is UTF8,
// and a column for each byte on any other (channel.hpp, Set_Encoding).
// DATA_ERROR for a malformed sequence (an overlong form, a surrogate, a code
// point past U+10FFFF, a continuation byte with no lead, a sequence cut short
// by another byte, a mark or the end of the file): its bytes are taken, up to
// the first that cannot continue it, and count a column each, so that the
// next Get goes on after them; Get of a char reads them one by one instead.
// The span form reads Item.size() characters; after a failure, those before
// it are stored.
VESK_TEXTIO_API void Get(File_Type File, char32_t& Item);
VESK_TEXTIO_API void Get(char32_t& Item);
VESK_TEXTIO_API void Get(File_Type File, std::span<char32_t> Item);
VESK_TEXTIO_API void Get(std::span<char32_t> Item);
// The characters of the current line, up to Item.size() of them; Last is the
// number stored. When the line ends before Item is full, its end is passed
// too (as by Skip_Line); a line as long as Item leaves its end to be read.
// END_ERROR at the end of the file (a non-empty Item).
VESK_TEXTIO_API void Get_Line(File_Type File, std::span<char> Item, std::size_t& Last);
VESK_TEXTIO_API void Get_Line(std::span<char> Item, std::size_t& Last);

// Passes the rest of the line and its end, Spacing times; a page mark after
// a line's end is passed with it. Spacing below 1 is CONSTRAINT_ERROR;
// END_ERROR at the end of the file, unless the last line has characters
// read and no mark: the end of the file ends that line.
VESK_TEXTIO_API void Skip_Line(File_Type File, Positive_Count Spacing = 1);
VESK_TEXTIO_API void Skip_Line(Positive_Count Spacing = 1);
// Passes the rest of the page and its mark, or the last page at the end of
// the file: Page one up, Line and Col 1. END_ERROR at the end of the file,
// unless the line has characters read, as for Skip_Line.
VESK_TEXTIO_API void Skip_Page(File_Type File);
VESK_TEXTIO_API void Skip_Page();

// The three queries below look, and raise only STATUS_ERROR, MODE_ERROR and
// DEVICE_ERROR.
// At the end of a line: before a mark, or at the end of the file.
VESK_TEXTIO_API bool End_Of_Line(File_Type File);
VESK_TEXTIO_API bool End_Of_Line();
// At the end of a page: before a page mark, a line mark and a page mark, a
// line mark at the end of the file, or the end of the file.
VESK_TEXTIO_API bool End_Of_Page(File_Type File);
VESK_TEXTIO_API bool End_Of_Page();
// Nothing but at most a line mark and a page mark is left.
VESK_TEXTIO_API bool End_Of_File(File_Type File);
VESK_TEXTIO_API bool End_Of_File();

// The next character of the line without taking it, End_Of_Line false; or
// End_Of_Line true at the end of the line (or of the file), Item unchanged.
// Never END_ERROR.
VESK_TEXTIO_API void Look_Ahead(File_Type File, char& Item, bool& End_Of_Line);
VESK_TEXTIO_API void Look_Ahead(char& Item, bool& End_Of_Line);

}  // namespace vesk::textio
