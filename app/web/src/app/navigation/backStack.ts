// The stack of back handlers. A back request calls the handlers from the newest down and stops
// at the first one that does not answer false.

export type BackHandler = () => boolean | void;

export class BackStack {
  private handlers: { id: number; handler: BackHandler }[] = [];
  private nextId = 1;
  private listeners = new Set<(size: number) => void>();

  push(handler: BackHandler): () => void {
    const id = this.nextId++;
    this.handlers.push({ id, handler });
    this.changed();
    return () => {
      const before = this.handlers.length;
      this.handlers = this.handlers.filter((h) => h.id !== id);
      if (this.handlers.length !== before) this.changed();
    };
  }

  // True when a handler took the request.
  request(): boolean {
    for (let i = this.handlers.length - 1; i >= 0; i -= 1) {
      if (this.handlers[i].handler() !== false) return true;
    }
    return false;
  }

  size(): number {
    return this.handlers.length;
  }

  onSizeChange(listener: (size: number) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed(): void {
    for (const listener of this.listeners) listener(this.handlers.length);
  }
}
