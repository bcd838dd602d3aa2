// A section whose screen arrives with its own feature: it says what the section will hold.

export function SectionPlaceholder({ title, description }: { title: string; description: string }) {
  return (
    <section className="section-placeholder" aria-labelledby="section-title">
      <h1 id="section-title">{title}</h1>
      <p>{description}</p>
    </section>
  );
}
