// libchafa opened when the terminal first draws with it (see lazy_library.h): the forwarders of
// every libchafa and GLib function the terminal backend calls (GLib's come through libchafa,
// which brings it). Headless and window runs never load either.
#include <chafa.h>

#include "host/lazy_library.h"

namespace {

// Ties the libchafa and GLib calls of the terminal backend to one library object, which is named
// by the build's VGA_CHAFA_SONAME macro. Each VGA_LAZY_FUNCTION entry below hands this object to
// the macro with a return type, a function name, the typed parameters, the same parameters as bare
// arguments, and a last value of the return type, left empty for void. For the two sixel emitters
// that value is `out` itself, which as an end pointer means no bytes were written. The object is
// local to this file, so code elsewhere reaches it through ChafaLoads or the forwarders, and it
// has to be declared before them.
host::lazy::Library chafa(VGA_CHAFA_SONAME);

}  // namespace

namespace host::lazy {

// Lets code outside this file ask about the library without seeing the object. It sits in
// host::lazy, while the forwarders after it stand at global scope, because they carry the names
// that chafa.h and GLib's headers declare there; a forwarder moved into a namespace would be a
// different function.
bool ChafaLoads() {
  // The answer covers the g_ functions too, since their entries name this same object and GLib has
  // no library object of its own here.
  return chafa.Loaded();
}

}  // namespace host::lazy

// clang-format off
VGA_LAZY_FUNCTION(chafa, ChafaCanvasConfig*, chafa_canvas_config_new, (void), (), nullptr)
VGA_LAZY_FUNCTION(chafa, void, chafa_canvas_config_set_canvas_mode, (ChafaCanvasConfig* config, ChafaCanvasMode mode), (config, mode), )
VGA_LAZY_FUNCTION(chafa, void, chafa_canvas_config_set_dither_mode, (ChafaCanvasConfig* config, ChafaDitherMode mode), (config, mode), )
VGA_LAZY_FUNCTION(chafa, void, chafa_canvas_config_set_geometry, (ChafaCanvasConfig* config, gint width, gint height), (config, width, height), )
VGA_LAZY_FUNCTION(chafa, void, chafa_canvas_config_set_symbol_map, (ChafaCanvasConfig* config, const ChafaSymbolMap* map), (config, map), )
VGA_LAZY_FUNCTION(chafa, void, chafa_canvas_config_unref, (ChafaCanvasConfig* config), (config), )
VGA_LAZY_FUNCTION(chafa, void, chafa_canvas_draw_all_pixels, (ChafaCanvas* canvas, ChafaPixelType type, const guint8* pixels, gint width, gint height, gint rowstride), (canvas, type, pixels, width, height, rowstride), )
VGA_LAZY_FUNCTION(chafa, gunichar, chafa_canvas_get_char_at, (ChafaCanvas* canvas, gint x, gint y), (canvas, x, y), ' ')
VGA_LAZY_FUNCTION(chafa, void, chafa_canvas_get_raw_colors_at, (ChafaCanvas* canvas, gint x, gint y, gint* foreground, gint* background), (canvas, x, y, foreground, background), )
VGA_LAZY_FUNCTION(chafa, ChafaCanvas*, chafa_canvas_new, (const ChafaCanvasConfig* config), (config), nullptr)
VGA_LAZY_FUNCTION(chafa, void, chafa_canvas_unref, (ChafaCanvas* canvas), (canvas), )
VGA_LAZY_FUNCTION(chafa, void, chafa_symbol_map_add_by_tags, (ChafaSymbolMap* map, ChafaSymbolTags tags), (map, tags), )
VGA_LAZY_FUNCTION(chafa, ChafaSymbolMap*, chafa_symbol_map_new, (void), (), nullptr)
VGA_LAZY_FUNCTION(chafa, void, chafa_symbol_map_remove_by_tags, (ChafaSymbolMap* map, ChafaSymbolTags tags), (map, tags), )
VGA_LAZY_FUNCTION(chafa, void, chafa_symbol_map_unref, (ChafaSymbolMap* map), (map), )
VGA_LAZY_FUNCTION(chafa, ChafaTermInfo*, chafa_term_db_detect, (ChafaTermDb* db, gchar** environment), (db, environment), nullptr)
VGA_LAZY_FUNCTION(chafa, ChafaTermDb*, chafa_term_db_get_default, (void), (), nullptr)
VGA_LAZY_FUNCTION(chafa, ChafaTermInfo*, chafa_term_db_get_fallback_info, (ChafaTermDb* db), (db), nullptr)
VGA_LAZY_FUNCTION(chafa, gchar*, chafa_term_info_emit_begin_sixels, (const ChafaTermInfo* info, gchar* out, guint p1, guint p2, guint p3), (info, out, p1, p2, p3), out)
VGA_LAZY_FUNCTION(chafa, gchar*, chafa_term_info_emit_end_sixels, (const ChafaTermInfo* info, gchar* out), (info, out), out)
VGA_LAZY_FUNCTION(chafa, gboolean, chafa_term_info_have_seq, (const ChafaTermInfo* info, ChafaTermSeq sequence), (info, sequence), FALSE)
VGA_LAZY_FUNCTION(chafa, void, chafa_term_info_unref, (ChafaTermInfo* info), (info), )
VGA_LAZY_FUNCTION(chafa, const gchar*, g_environ_getenv, (gchar** environment, const gchar* name), (environment, name), nullptr)
VGA_LAZY_FUNCTION(chafa, gchar**, g_environ_setenv, (gchar** environment, const gchar* name, const gchar* value, gboolean overwrite), (environment, name, value, overwrite), environment)
VGA_LAZY_FUNCTION(chafa, gchar**, g_get_environ, (void), (), nullptr)
VGA_LAZY_FUNCTION(chafa, void, g_strfreev, (gchar** strings), (strings), )
// clang-format on
