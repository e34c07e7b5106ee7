// Document output, files, backup and export services live in this layer.
