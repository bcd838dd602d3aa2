#include "app/shell/gtk/asset_stream.hpp"

#include <cstring>
#include <memory>

namespace varnel::shell::gtk {
namespace {

struct VarnelAssetStream {
  GInputStream parent;
  platform::asset_protocol::FileStream* stream;
};

struct VarnelAssetStreamClass {
  GInputStreamClass parent_class;
};

GType varnel_asset_stream_get_type();
G_DEFINE_TYPE(VarnelAssetStream, varnel_asset_stream, G_TYPE_INPUT_STREAM)

gssize asset_stream_read(GInputStream* self, void* buffer, gsize count, GCancellable*, GError** error) {
  auto* stream = reinterpret_cast<VarnelAssetStream*>(self)->stream;
  if (!stream) return 0;
  std::size_t wanted = count < platform::asset_protocol::kStreamChunkBytes
                           ? count
                           : platform::asset_protocol::kStreamChunkBytes;
  auto read = stream->read(std::span<char>(static_cast<char*>(buffer), wanted));
  if (!read) {
    g_set_error(error, G_IO_ERROR, g_io_error_from_errno(read.error()), "The managed file could not be read: %s",
                std::strerror(read.error()));
    return -1;
  }
  return static_cast<gssize>(*read);
}

gboolean asset_stream_close(GInputStream* self, GCancellable*, GError**) {
  auto* asset = reinterpret_cast<VarnelAssetStream*>(self);
  delete asset->stream;
  asset->stream = nullptr;
  return TRUE;
}

void asset_stream_finalize(GObject* object) {
  auto* asset = reinterpret_cast<VarnelAssetStream*>(object);
  delete asset->stream;
  asset->stream = nullptr;
  G_OBJECT_CLASS(varnel_asset_stream_parent_class)->finalize(object);
}

void varnel_asset_stream_class_init(VarnelAssetStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = asset_stream_finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = asset_stream_read;
  G_INPUT_STREAM_CLASS(klass)->close_fn = asset_stream_close;
}

void varnel_asset_stream_init(VarnelAssetStream* self) { self->stream = nullptr; }

}  // namespace

GInputStream* new_asset_stream(platform::asset_protocol::FileStream stream) {
  auto* object = static_cast<VarnelAssetStream*>(g_object_new(varnel_asset_stream_get_type(), nullptr));
  object->stream = new platform::asset_protocol::FileStream(std::move(stream));
  return G_INPUT_STREAM(object);
}

}  // namespace varnel::shell::gtk
