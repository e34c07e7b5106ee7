// The repository and the demo business live in this layer.
