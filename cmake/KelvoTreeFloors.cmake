# The whole tree in floors, lowest first: a folder uses only the floors named
# after its first colon (and the floors below those folders), its tests also
# those after the second (and testsupport). A program's engine is a floor of
# its own below its windows, and uses no widgets. Sendrix's own floors are
# stated in broadcaster/. The top CMakeLists.txt holds the tree to this list,
# and cmake/tests/floor-tree, a small tree of the same folders, shows the
# check refusing each wrong edge against it.
set(program_uses "library_search,studio_common,platform:tools")
set(KELVO_TREE_FLOORS
  "platform/core:"
  "platform/dbase/files:platform/core,platform/dbase/Errors.h,platform/dbase/DbfHeader.h"
  "platform:platform/core,platform/dbase/files"
  "studio_common:platform:tools"
  "library_search/engine:studio_common,platform:tools"
  "library_search:library_search/engine,studio_common,platform:tools"
  "onair_studio/engine:${program_uses}"
  "onair_studio:onair_studio/engine,${program_uses}"
  "playlist_editor/engine:${program_uses}"
  "playlist_editor:playlist_editor/engine,${program_uses}"
  "audio_manager/engine:${program_uses}"
  "audio_manager:audio_manager/engine,${program_uses}"
  "cart_machine/engine:${program_uses}"
  "cart_machine:cart_machine/engine,${program_uses}"
  "dj_studio/engine:${program_uses}"
  "dj_studio:dj_studio/engine,${program_uses}"
  "database_tools/wirrel/engine:studio_common,platform:tools"
  "database_tools/wirrel:database_tools/wirrel/engine,studio_common,platform:tools"
  "database_tools/ledgerton/engine:studio_common,platform:tools"
  "database_tools/ledgerton:database_tools/ledgerton/engine,studio_common,platform:tools"
  "broadcaster:platform:tools"
  "tools:cart_machine,library_search,studio_common,platform,broadcaster")
set(KELVO_TREE_NO_WIDGETS platform/core library_search/engine onair_studio/engine
  playlist_editor/engine audio_manager/engine cart_machine/engine dj_studio/engine
  database_tools/wirrel/engine database_tools/ledgerton/engine)
set(KELVO_TREE_FREE "testsupport:studio_common,platform")
