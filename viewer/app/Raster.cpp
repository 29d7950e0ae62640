// SVG to PNG and PDF through librsvg and cairo.
#include "Raster.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>

#include "Errors.h"

namespace {

// Stream callback for both the PDF surface and the PNG encoder; the closure must point to a
// std::string that outlives the writing.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct HandleDeleter {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace

std::string vqRasterise(const std::string& svg, VqFormat format, int widthPx, int heightPx) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleDeleter> handle(rsvg_handle_new_from_data(
      reinterpret_cast<const guint8*>(svg.data()), static_cast<gsize>(svg.size()), &error));
  if (!handle) {
    // The message is copied before the GError that owns it is freed.
    const std::string why = error ? error->message : "unknown reason";
    if (error) g_error_free(error);
    throw VqCommandError("the picture could not be made: " + why);
  }
  // Declared before the surface so that it is destroyed after it: a PDF surface destroyed on an
  // error path may still write its remaining data here.
  std::string bytes;
  // Cairo returns an object in an error state rather than null, so a surface that could not be
  // made is found through the status checks further down.
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      format == VqFormat::kPdf
          ? cairo_pdf_surface_create_for_stream(&appendToString, &bytes, widthPx, heightPx)
          : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, widthPx, heightPx));
  std::unique_ptr<cairo_t, ContextDeleter> cr(cairo_create(surface.get()));
  // The document is scaled to fit this rectangle, which covers the whole surface.
  const RsvgRectangle viewport{0, 0, static_cast<double>(widthPx), static_cast<double>(heightPx)};
  const bool drawn = rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error);
  if (!drawn) {
    const std::string why = error ? error->message : "unknown reason";
    if (error) g_error_free(error);
    throw VqCommandError("the picture could not be drawn: " + why);
  }
  cr.reset();
  if (format == VqFormat::kPdf) {
    // Finishing writes out the rest of the PDF; without it the returned bytes would be incomplete.
    cairo_surface_finish(surface.get());
  } else if (cairo_surface_write_to_png_stream(surface.get(), &appendToString, &bytes) !=
             CAIRO_STATUS_SUCCESS) {
    throw VqCommandError("the PNG could not be encoded");
  }
  // Checked last because errors while drawing, or while finishing the PDF, are recorded in the
  // surface's status.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
    throw VqCommandError(std::string("the picture could not be made: ") +
                         cairo_status_to_string(cairo_surface_status(surface.get())));
  return bytes;
}
