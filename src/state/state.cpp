// State holders shared by the screens live in this layer.
